// line_timer: the time to match and answer one line, apart from loading.
// Loads the game once, then plays the whole script several times over a fresh
// session whose output is discarded, and prints the median nanoseconds per
// line of the passes.
//
//   line_timer GAME SCRIPT [PASSES]
//
// With THICKET_PUBLIC_HASH=1 in the environment, tables are built and
// searched under the public hash of old (hash_testing::usePublicHash), whose
// collisions a game can be crafted to hit: what their bound leaves of a flood.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "actions/play_game.h"
#include "actions/session.h"
#include "game/game.h"
#include "game/hash_key.h"

using namespace thicket;

namespace {

// Accepts and forgets everything, so the figure holds no system calls.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: line_timer GAME SCRIPT [PASSES]\n";
    return 2;
  }
  if (const char* publicHash = std::getenv("THICKET_PUBLIC_HASH");
      publicHash != nullptr && std::string(publicHash) == "1") {
    hash_testing::usePublicHash();
  }
  const int passes = argc >= 4 ? std::atoi(argv[3]) : 3;
  std::ifstream scriptFile(argv[2], std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(scriptFile)),
                           std::istreambuf_iterator<char>());
  const long lines = std::count(script.begin(), script.end(), '\n');

  NullBuffer nullBuffer;
  std::ostream out(&nullBuffer);
  Game game;
  std::string message;
  if (!game.load(argv[1], &message)) {
    std::cerr << message << "\n";
    return 1;
  }

  std::vector<double> perLine;
  for (int p = 0; p < passes; ++p) {
    std::istringstream in(script);
    Session session(in, out, out, game);
    const auto start = std::chrono::steady_clock::now();
    playGame(session);
    const auto stop = std::chrono::steady_clock::now();
    perLine.push_back(std::chrono::duration<double, std::nano>(stop - start).count() /
                      static_cast<double>(lines));
  }
  std::sort(perLine.begin(), perLine.end());
  std::cout << perLine[perLine.size() / 2] << "\n";
  return 0;
}
