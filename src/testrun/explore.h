// Exploration: a game played at random from a seed, or searched state by
// state, with what each reaches: endings, runaway lines, soft-locks and the
// actions never run, each problem with a walkthrough that shows it.
#ifndef TESTRUN_EXPLORE_H_
#define TESTRUN_EXPLORE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"
#include "testrun/vocabulary.h"

namespace thicket::testrun {

// A walkthrough that exploration wants written.
struct WalkthroughFile {
  std::string path;
  std::string lines;  // each line ends in a line feed
};

struct ExploreOptions {
  std::uint64_t runs = 0;       // random playthroughs; 0 for none
  std::uint64_t steps = 200;    // lines typed in each at most
  std::uint64_t seed = 1;       // the same seed plays the same lines
  bool all = false;             // search every reachable state
  std::uint64_t maxStates = 100000;  // states that the search keeps at most
  std::uint64_t maxLines = 10000000; // lines that the search tries at most
  std::uint64_t maxMemory = std::uint64_t{1} << 30;  // bytes exploration holds at most
  std::string outDir;           // where walkthroughs go; "" for the working directory
  bool hits = false;            // coverage says how often each action ran
  // Threads that play at once. The report is the same whatever their
  // number.
  unsigned jobs = 1;
  // The winning endings: those whose e: text or path holds one of these.
  // Empty, every ending counts for soft-locks.
  std::vector<std::string> goals;
  // The walkthroughs of endings that an earlier exploration wrote to outDir,
  // replayed to find endings that were reached before and are not now.
  std::vector<WalkthroughFile> before;
};

// What the search of every state held when it ended, for measuring it.
struct SearchMemory {
  std::size_t states = 0;
  std::size_t stateBytes = 0;   // the states themselves: steps, changes, ways, index
  std::size_t sharedBytes = 0;  // what they share: names, values, choices remembered
  // The bytes of values copied to give each play the variables of the state
  // it starts from: what differs between the states played from, whatever
  // the size of the values they hold alike.
  std::uint64_t valueBytesCopied = 0;
};

struct ExploreReport {
  std::string text;                    // the report, line by line
  std::vector<WalkthroughFile> files;  // named in text
  bool problems = false;               // a runaway or a soft-lock was found
  SearchMemory memory;                 // of the search of every state, when one ran
};

// Lines a random playthrough types at most (--steps): more would take
// longer than anyone waits.
constexpr std::uint64_t kMaxSteps = 1000000000;

// Lines the search tries from one state at most: each command once, then
// each command that asked a question with the other answers.
constexpr std::size_t kMaxLinesPerState = 10000;

// Where walkthroughs of gamePath go: outDir (or the working directory) and
// the file's name without ".json", to which ".WHAT.walkthrough" is added.
std::string walkthroughStem(const std::string& gamePath, const std::string& outDir);

// True when name (without its folder) is that of a walkthrough of an ending
// or a win that exploration wrote for stem: ending-N, random-ending-N, win
// or random-win.
bool isEndingWalkthrough(const std::string& stem, const std::string& name);

// Explores game as options say. gamePath and the game's text place
// findings; gamePath's name without ".json" starts the walkthroughs' names.
// REQUIRES: game is loaded with Game::Text::kKeep.
ExploreReport explore(const Game& game, const std::string& gamePath,
                      const ExploreOptions& options);

}  // namespace thicket::testrun

#endif  // TESTRUN_EXPLORE_H_
