// Session: the state shared by the whole run of one game. The console, the
// variable table, the running flag and the counters that keep runaway games
// bounded all live here, so a test can make a fresh one; the game it plays,
// its compiled tree and its synonyms, is borrowed.
#ifndef ACTIONS_SESSION_H_
#define ACTIONS_SESSION_H_

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "game/game.h"
#include "match/matcher.h"
#include "vars/variable_table.h"
#include "vars/work_budget.h"

namespace thicket {

// At most this many command lines are being matched at once; a c: directive
// that would start one more does nothing.
constexpr int kMaxActiveCommands = 100;
// At most this many c: directives are carried out for one line read by the
// game loop (and for the "start" and the "end" action each).
constexpr std::size_t kMaxCommandsPerLine = 10000;

// The bounds that stop a runaway game.
enum class Bound {
  kNestedCommands,   // a c: found kMaxActiveCommands lines being matched
  kCommandsPerLine,  // a c: found kMaxCommandsPerLine already run this line
  kWork,             // the line spent its WorkBudget
  kCandidates,       // matching stopped adding records at kMaxCandidates
};

// Told what a session runs, for tools that measure play (coverage, random
// play). thicket sets none, and then pays one pointer test per action.
class PlayObserver : public OverlayObserver {
 public:
  // action is an item about to run: the action chosen by a match, "start"
  // or "end", or an element of an action array.
  virtual void actionRun(const ActionRef& action) = 0;
  // A bound stopped something on the current line; may be told more than
  // once per line.
  virtual void boundReached(Bound bound) = 0;
  // The game loop is about to play a line read, and has played it.
  virtual void lineStarted() {}
  virtual void linePlayed(const std::string& line) { static_cast<void>(line); }
  // An s: directive has set the variable name (or been refused the memory
  // to). The remainder that every chosen action sets is not told.
  virtual void variableSet(std::string_view name) { static_cast<void>(name); }
  // action is about to print text (its text, or a directive's body, before
  // substitution) with variables as they stand.
  virtual void textPrinting(const ActionRef& action, std::string_view text,
                            const VariableTable& variables) {
    static_cast<void>(action);
    static_cast<void>(text);
    static_cast<void>(variables);
  }
};

struct Session {
  // The game is only read, and must outlive the session.
  Session(std::istream& in, std::ostream& out, std::ostream& err, const Game& game)
      : console(in, out, err), game(game) {}

  // Starts the counts of c: directives and of work again: at each line read
  // by the game loop, and before the "start" and "end" actions.
  void startLine() {
    commandsRun = 0;
    work.startLine();
  }

  // Scratch space for the command line being matched at the given nesting
  // level (0 for the outermost), made on first use and kept.
  MatchScratch& scratchAt(int level) {
    while (scratch.size() <= static_cast<std::size_t>(level)) {
      scratch.push_back(std::make_unique<MatchScratch>());
      scratch.back()->overlayObserver = observer;
    }
    return *scratch[static_cast<std::size_t>(level)];
  }

  Console console;
  const Game& game;
  VariableTable variables;
  bool running = true;  // cleared only by the e: directive or end of input

  int activeCommands = 0;       // processCommand calls now running
  std::size_t commandsRun = 0;  // c: directives carried out this line
  WorkBudget work;              // what this line has spent
  std::vector<std::unique_ptr<MatchScratch>> scratch;
  std::string substituted;  // a text being printed, once substituted
  // Told what runs; null for none. Set it before play starts: the scratch
  // made from then on passes it to matching.
  PlayObserver* observer = nullptr;
};

}  // namespace thicket

#endif  // ACTIONS_SESSION_H_
