// explore_memory: the bytes that the search of every state holds, a state.
// Searches the game as `thicket-test --explore-all` does and prints the
// states found, the bytes of the states themselves (the step that reached
// each, the variables it changed, its ways out, the index) and the bytes of
// what they share (names and values, steps, the choices remembered by every
// job), each divided by the states.
//
//   explore_memory GAME [JOBS]
#include <cstdio>
#include <iostream>
#include <string>

#include "game/game.h"
#include "testrun/explore.h"

using namespace thicket;
using namespace thicket::testrun;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: explore_memory GAME [JOBS]\n";
    return 2;
  }
  Game game;
  std::string err;
  if (!game.load(argv[1], &err, Game::Text::kKeep)) {
    std::cerr << err << "\n";
    return 1;
  }
  ExploreOptions options;
  options.all = true;
  if (argc > 2) options.jobs = static_cast<unsigned>(std::stoul(argv[2]));
  const ExploreReport report = explore(game, argv[1], options);
  const SearchMemory& memory = report.memory;
  if (memory.states == 0) return 1;
  const double states = static_cast<double>(memory.states);
  std::printf("%zu states; bytes a state: %.1f its own, %.1f shared (%zu and %zu in all)\n",
              memory.states, static_cast<double>(memory.stateBytes) / states,
              static_cast<double>(memory.sharedBytes) / states, memory.stateBytes,
              memory.sharedBytes);
  return 0;
}
