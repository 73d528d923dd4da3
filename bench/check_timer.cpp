// check_timer: the time thicket-check spends on one game, apart from reading
// the file. Loads the game once as thicket-check does, then collects its
// facts alone and runs checkGame whole, each RUNS times, and prints the
// median CPU seconds of each and the number of findings.
//
//   check_timer GAME [RUNS]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "check/checker.h"
#include "check/facts.h"
#include "game/game.h"

using namespace thicket;

namespace {

// CPU time of the process: on a shared machine it holds better than the
// wall clock.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: check_timer GAME [RUNS]\n";
    return 2;
  }
  const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 3;
  Game game;
  std::string message;
  double start = cpuSeconds();
  if (!game.load(argv[1], &message, Game::Text::kKeep)) {
    std::cerr << "check_timer: " << message << "\n";
    return 1;
  }
  const double load = cpuSeconds() - start;
  std::vector<double> facts;
  std::vector<double> whole;
  std::size_t findings = 0;
  for (int run = 0; run < runs; ++run) {
    start = cpuSeconds();
    {
      const check::Facts collected =
          check::collectFacts(game);
    }
    facts.push_back(cpuSeconds() - start);
    start = cpuSeconds();
    findings = check::checkGame(game).size();
    whole.push_back(cpuSeconds() - start);
  }
  std::printf("%s: load %.3f s, facts %.3f s, checkGame %.3f s (median of %d), %zu findings\n",
              argv[1], load, median(facts), median(whole), runs, findings);
  return 0;
}
