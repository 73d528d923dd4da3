/*
 * Decides which endings of a game are goals and writes the goal lines of an exploration report. An
 * ending is an action text holding an e: directive, and a goal is a text found in that ending's
 * text or its path. reportGoals takes, for each goal, the reached ending with the fewest lines,
 * and explains each miss with the endings and never-hit conditions from coverage.
 * compareWithBefore replays earlier walkthrough files through EndingCatcher and flags those whose
 * ending changed or repeats another file of the same kind.
 */
#include "testrun/goals.h"

#include <algorithm>
#include <map>
#include <utility>
#include <string_view>

#include "actions/directive.h"
#include "actions/session.h"
#include "check/finding.h"
#include "check/text_scan.h"
#include "console/escape.h"
#include "match/tree_walk.h"
#include "testrun/coverage.h"
#include "testrun/replay.h"

namespace thicket::testrun {

namespace {

// Plain substring match: a goal "win" also holds in "winter", and an empty goals list holds
// nothing.
bool holdsGoal(const std::string& text, const std::vector<std::string>& goals) {
  return std::any_of(goals.begin(), goals.end(), [&](const std::string& goal) {
    return text.find(goal) != std::string::npos;
  });
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What a walkthrough that exploration wrote shows, without its number:
// "ending-", "random-ending-", "win".
std::string walkthroughKind(const std::string& path) {
  // E.g. "out/game.random-ending-3.walkthrough" gives "out/game.random-ending-3", then the text
  // after its last dot, "random-ending-3", then "random-ending-" once the trailing digits are
  // stripped.
  const std::string name = path.substr(0, path.size() - std::string(".walkthrough").size());
  std::string kind = name.substr(name.rfind('.') + 1);
  while (!kind.empty() && kind.back() >= '0' && kind.back() <= '9') kind.pop_back();
  return kind;
}

// Notes the first e: that a play runs outside the game's closing action.
class EndingCatcher : public PlayObserver {
 public:
  explicit EndingCatcher(const std::unordered_map<const Json::Value*, std::string>& paths)
      : paths_(paths) {}
  void actionRun(const ActionRef& ran) override {
    // Only the first ending of a play counts: once ending is set, later actions are ignored, as
    // are actions with no source value.
    if (ending != nullptr || ran.source() == nullptr || !isEndingAction(*ran.source())) return;
    const Json::Value& action = *ran.source();
    const auto it = paths_.find(&action);
    // Actions at path "end" or under "end[" are passed over, so a play that reaches only those
    // leaves ending null.
    if (it != paths_.end() && (it->second == "end" || it->second.rfind("end[", 0) == 0)) return;
    ending = &action;
  }
  void overlayTested(const OverlayRef&, bool) override {}
  void boundReached(Bound) override {}

  const Json::Value* ending = nullptr;

 private:
  const std::unordered_map<const Json::Value*, std::string>& paths_;
};

}  // namespace

bool isEndingAction(const Json::Value& action) {
  if (!action.isString()) return false;
  const char* begin = nullptr;
  const char* end = nullptr;
  // A directive needs at least two bytes with ':' second, so anything else is rejected before
  // parseDirective is tried.
  if (!action.getString(&begin, &end) || end - begin < 2 || begin[1] != ':') return false;
  Directive directive;
  return parseDirective(std::string(begin, end), &directive) && directive.letter == kEndLetter;
}

bool isGoal(const Json::Value& ending, const std::string& path,
            const std::vector<std::string>& goals) {
  return holdsGoal(ending.asString(), goals) || holdsGoal(path, goals);
}

std::string reportGoals(const std::vector<std::string>& goals,
                        const std::vector<EndingReached>& reached, const Coverage& coverage,
                        const GameText& game,
                        const std::function<std::string(const Json::Value*)>& name,
                        const std::function<std::string(const std::string&)>& writeWin,
                        bool whole, bool* problems) {
  const auto pathOf = [&](const Json::Value* value) {
    const auto it = game.actionPaths.find(value);
    return it != game.actionPaths.end() ? it->second : std::string();
  };
  std::string text;
  std::string missed;
  const EndingReached* win = nullptr;
  const check::LineIndex lines(game.text);
  for (const std::string& goal : goals) {
    const std::vector<std::string> one{goal};
    const EndingReached* best = nullptr;
    for (const EndingReached& end : reached) {
      // Strict < keeps the first of equally short endings, in the order of reached.
      if (isGoal(*end.ending, pathOf(end.ending), one) && (best == nullptr || end.lines < best->lines)) {
        best = &end;
      }
    }
    if (best != nullptr) {
      text += "goal: " + check::quoteText(goal) + " reached by " + name(best->ending) + ", fewest lines " +
              std::to_string(best->lines) + "\n";
      // win is the shortest best over all goals; on a tie the earlier goal's ending stays.
      if (win == nullptr || best->lines < win->lines) win = best;
      continue;
    }
    // The endings that hold the goal, and whether some does.
    bool held = false;
    // held: some ending action anywhere in coverage holds the goal, whether or not it was hit.
    for (const CoverageItem& item : coverage.items()) {
      held = held || (item.kind == CoverageItem::Kind::kAction && item.value->isString() &&
                      isEndingAction(*item.value) && isGoal(*item.value, item.path, one));
    }
    // A search that was not whole may simply not have got there, so this miss leaves *problems
    // unset.
    if (!whole && held) {
      missed += "goal: " + check::quoteText(goal) +
                " not reached, which a search that is not whole cannot tell from never;"
                " --explore-all searches every state\n";
      continue;
    }
    *problems = true;
    missed += "goal: " + check::quoteText(goal) + " never reached\n";
    // The endings that would reach it, and the conditions above them that
    // never held.
    bool any = false;
    // Each note is a finding of note severity at the value's start offset in the game text, tagged
    // "goal-missed" and formatted with the game's path and line index.
    const auto note = [&](const Json::Value& at, const std::string& message) {
      missed += check::formatFinding(game.path, &lines,
                              check::Finding{check::Severity::kNote,
                                      static_cast<std::size_t>(at.getOffsetStart()), message,
                                      "goal-missed"});
    };
    for (const CoverageItem& item : coverage.items()) {
      if (item.kind != CoverageItem::Kind::kAction || !item.value->isString() ||
          !isGoal(*item.value, item.path, one)) {
        continue;
      }
      if (!isEndingAction(*item.value)) {
        // A text that an author may have meant to end the game, as "e;".
        note(*item.value, "holds goal " + check::quoteText(goal) + " but ends no game: " + item.path);
        continue;
      }
      any = true;
      note(*item.value, "goal " + check::quoteText(goal) + " never reached: " + item.path);
      for (const CoverageItem& overlay : coverage.items()) {
        // Only active overlays never hit, and only ancestors by path: overlay "a/b" matches item
        // "a/b/c" through the added "/", but not "a/bc/d".
        if (overlay.kind != CoverageItem::Kind::kActive || overlay.hits > 0 ||
            item.path.compare(0, overlay.path.size() + 1, overlay.path + "/") != 0) {
          continue;
        }
        const Json::Value* condition = overlay.value->find(kIfKey.data(), kIfKey.data() + kIfKey.size());
        const std::string shown = condition != nullptr && condition->isString()
                                      ? check::quoteText(condition->asString())
                                      : std::string("(no condition)");
        // Points at the *if* value when there is one, else at the overlay itself.
        note(condition != nullptr ? *condition : *overlay.value,
             "never held on the way to goal " + check::quoteText(goal) + ": " + shown + " (" +
                 overlay.path + ")");
      }
    }
    if (!any) missed += "goal: " + check::quoteText(goal) + " is held by no ending of the game\n";
  }
  if (win != nullptr) {
    text += "win: fewest lines " + std::to_string(win->lines) + " (" + writeWin(win->walkthrough) +
            ")\n";
  }
  // Reached goals come first, then the win line, then every miss, whatever order the goals came
  // in.
  return text + missed;
}

std::string compareWithBefore(const Game& game, const std::vector<WalkthroughFile>& before,
                              const std::vector<std::string>& goals,
                              const std::unordered_map<const Json::Value*, std::string>& paths,
                              bool* problems) {
  std::string text;
  // The first file of each kind (ending-N, random-ending-N) that reaches
  // each ending now: the files of one kind were written for different
  // endings.
  std::map<std::pair<std::string, const Json::Value*>, std::string> reachedBy;
  // Files are taken in the order of before, so the first file of a kind to reach an ending is the
  // one later files are named against.
  for (const WalkthroughFile& file : before) {
    EndingCatcher catcher(paths);
    const Playthrough played = playInput(game, file.lines, &catcher);
    // Only a name ending ".win.walkthrough" counts as a win here; "game.random-win.walkthrough"
    // ends in "-win" and is labelled an ending.
    const bool win = endsWith(file.path, std::string(".") + kWinName + ".walkthrough");
    const std::string found =
        std::string(win ? "win" : "ending") + ": found before (" + escapeForDisplay(file.path) +
        "), now ";
    if (catcher.ending == nullptr) {
      text += found + "the game goes on after its lines\n";
      *problems = true;
      continue;
    }
    const auto it = paths.find(catcher.ending);
    const std::string path = it != paths.end() ? it->second : std::string("?");
    // An exploration writes the lines that reach an ending and no more.
    if (played.unread > 0) {
      text += found + "it ends before its last line, at " + path + "\n";
      *problems = true;
      continue;
    }
    // A win file is held to the goals only when some are given.
    if (win && !goals.empty() && !isGoal(*catcher.ending, path, goals)) {
      text += found + "it ends at " + path + ", no goal\n";
      *problems = true;
      continue;
    }
    // Keyed by kind and ending: ending-1 and ending-2 reaching one ending clash, while an ending-N
    // and a random-ending-N file may share it.
    const auto [first, added] = reachedBy.emplace(
        std::make_pair(walkthroughKind(file.path), catcher.ending), file.path);
    if (!added) {
      text += found + "it ends at " + path + ", as " + escapeForDisplay(first->second) +
              " does\n";
      *problems = true;
    }
  }
  return text;
}

}  // namespace thicket::testrun
