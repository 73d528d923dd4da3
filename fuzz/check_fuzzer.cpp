// Fuzz target: the bytes are a game file, loaded and then checked as
// thicket-check does. Every game that loads must check, within the same
// limits of time and memory as playing it, and every finding must be one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "check/checker.h"
#include "check/finding.h"
#include "game/game.h"

using namespace thicket;
using namespace thicket::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Game game;
  std::string err;
  if (!game.loadBytes(text, &err, Game::Text::kKeep)) return 0;
  const LineIndex lines(text);
  for (const Finding& finding : checkGame(game)) {
    const std::string line = formatFinding("game.json", &lines, finding);
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) {
      std::abort();
    }
    for (const char c : line.substr(0, line.size() - 1)) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') std::abort();
    }
  }
  return 0;
}
