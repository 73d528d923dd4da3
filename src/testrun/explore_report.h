// What an exploration shares between its search and its report: the game,
// its vocabulary, the coverage and output checks of every play, and the
// report's lines and walkthrough files.
#ifndef TESTRUN_EXPLORE_REPORT_H_
#define TESTRUN_EXPLORE_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include <json/value.h>

#include "actions/session.h"
#include "game/command_tree.h"
#include "game/game.h"
#include "game/synonyms.h"
#include "testrun/coverage.h"
#include "testrun/explore.h"
#include "testrun/explore_play.h"
#include "testrun/goals.h"
#include "testrun/output_checks.h"
#include "testrun/vocabulary.h"

namespace thicket::testrun {

// Problems of one kind listed at most.
constexpr std::size_t kMaxListed = 20;

// A line that a bound stopped, by the bound.
struct Problem {
  Bound bound;
  std::string line;
  bool operator<(const Problem& o) const {
    return bound != o.bound ? bound < o.bound : line < o.line;
  }
};

// The lines, each followed by a line feed.
std::string joinLines(const std::vector<const std::string*>& lines);

// The shortest walkthrough seen for one finding.
struct Shortest {
  std::uint64_t times = 0;
  std::size_t lines = 0;
  std::string walkthrough;
  // Keeps typed as the walkthrough if it is the first or the shortest yet;
  // it is joined only then.
  void offer(const std::vector<const std::string*>& typed) {
    offer(typed.size(), [&] { return joinLines(typed); });
  }
  // The same for a walkthrough of count lines that join() gives.
  template <typename Join>
  void offer(std::size_t count, Join join) {
    if (times++ == 0 || count < lines) {
      lines = count;
      walkthrough = join();
    }
  }
};

// The bound as the report names it: "100 nested commands".
std::string boundName(Bound bound);

// A text on one line with nothing a terminal acts on, cut short before a
// character rather than inside it.
std::string shortText(const std::string& text);

// Notes on the vocabulary that make a report's reader see what was not tried.
std::string vocabularyNotes(const Vocabulary& vocabulary);

// One exploration of a game: what its plays share and what they report.
class Exploration {
  NullBuffer null_;  // before out, which writes to it

 public:
  // REQUIRES: game is loaded with Game::Text::kKeep, and outlives this.
  Exploration(const Game& game, const std::string& gamePath, const ExploreOptions& options);
  Exploration(const Exploration&) = delete;
  Exploration& operator=(const Exploration&) = delete;

  // Writes lines as the walkthrough STEM.WHAT.walkthrough and names it.
  std::string file(ExploreReport* report, const std::string& what, const std::string& lines);
  // Names the walkthrough lines that shows an output problem, written as
  // PREFIXoutput-N unless it is empty.
  std::string outputShownBy(ExploreReport* report, const char* prefix, const std::string& lines);
  // The path of action as coverage writes it, or "?".
  std::string pathOf(const GameNode* action) const;
  // An ending as the report shows it: its path and its text.
  std::string endingName(const GameNode* ending) const;
  bool isGoalEnding(const GameNode* ending) const;
  bool hasGoals() const { return !options.goals.empty(); }
  // The path of each action, as coverage writes it.
  const std::unordered_map<const GameNode*, std::string>& paths() const { return paths_; }

  // Lines for the runaways found, the first kMaxListed with walkthroughs
  // named PREFIXrunaway-N.
  void reportRunaways(ExploreReport* report, const char* prefix,
                      const std::map<Problem, Shortest>& runaways);
  // Lines for the goals, when there are some, the win named PREFIXwin;
  // whole: every state was searched, so a goal not reached never is.
  void reportGoals(ExploreReport* report, const char* prefix,
                   const std::vector<EndingReached>& reached, bool whole);
  // Lines for the output checks, then the goals, then the coverage of every
  // play.
  void reportPlays(ExploreReport* report, const char* prefix,
                   const std::vector<EndingReached>& reached, bool whole);

  const Game& game;
  const Json::Value& document;
  const SynonymTable& synonyms;
  const std::string& gamePath;
  const std::string& text;
  const ExploreOptions& options;
  const Vocabulary vocabulary;
  const CommandTree& tree;  // the game's, with links to the document
  Coverage coverage;
  Watcher watcher;
  std::ostream out;  // where plays write, to be thrown away
  OutputChecks outputChecks;

 private:
  std::unordered_map<const GameNode*, std::string> paths_;
  std::string stem_;
  std::size_t outputFiles_ = 0;
};

}  // namespace thicket::testrun

#endif  // TESTRUN_EXPLORE_REPORT_H_
