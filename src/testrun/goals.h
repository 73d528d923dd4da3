// Goals: the endings that win a game, named on the command line by a text
// that their e: or their path holds, and what exploration says of them: each
// goal reached or not, the shortest win, and the endings found before that a
// game no longer reaches.
#ifndef TESTRUN_GOALS_H_
#define TESTRUN_GOALS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <json/value.h>

#include "game/game.h"
#include "testrun/explore.h"

namespace thicket::testrun {

class Coverage;

// True when action is a text that ends the game: an e: directive.
bool isEndingAction(const Json::Value& action);

// True when the ending at path (as coverage writes paths) is a goal: its
// text or its path holds one of goals.
bool isGoal(const Json::Value& ending, const std::string& path,
            const std::vector<std::string>& goals);

// An ending that exploration reached, with its fewest lines and the
// walkthrough that shows them.
struct EndingReached {
  const Json::Value* ending;
  std::size_t lines;
  std::string walkthrough;
};

// Where the findings of a report point: the game's path and text, and the
// paths of its actions.
struct GameText {
  const std::string& path;
  const std::string& text;
  const std::unordered_map<const Json::Value*, std::string>& actionPaths;
};

// The lines on goals: each goal reached, by which ending at its fewest; then
// the shortest win, whose walkthrough writeWin writes and names; then each
// goal never reached, with the endings that hold it and the conditions on
// their way that never held in coverage. Sets *problems when a goal is held
// by no ending, or when a search of every state (whole) never reached it; a
// search that was not whole (random runs, or one that a bound stopped) only
// says it could not tell. name gives an ending as the report shows it.
std::string reportGoals(const std::vector<std::string>& goals,
                        const std::vector<EndingReached>& reached, const Coverage& coverage,
                        const GameText& game,
                        const std::function<std::string(const Json::Value*)>& name,
                        const std::function<std::string(const std::string&)>& writeWin,
                        bool whole, bool* problems);

// Replays each walkthrough of before in game and names those that show another
// ending now: one that ends the game no more, ends it before its last line,
// or, for a shortest win, wins no more, and one that ends where an earlier
// file of its kind (ending-N, random-ending-N) ends, since each was written
// for an ending of its own. Sets *problems when one is found.
std::string compareWithBefore(const Game& game, const std::vector<WalkthroughFile>& before,
                              const std::vector<std::string>& goals,
                              const std::unordered_map<const Json::Value*, std::string>& paths,
                              bool* problems);

// The name of the walkthrough of the shortest win, after the game's stem.
constexpr char kWinName[] = "win";

}  // namespace thicket::testrun

#endif  // TESTRUN_GOALS_H_
