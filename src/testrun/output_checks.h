// Output checks: what a game prints while it is played, looked at for what a
// player should never see: "[NULL]" for a variable not set, a "%" pair that
// names a variable nobody sets, a word that the fold has to cut, and layout
// wider than a line, which the fold breaks.
#ifndef TESTRUN_OUTPUT_CHECKS_H_
#define TESTRUN_OUTPUT_CHECKS_H_

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include <json/value.h>

#include "actions/session.h"

namespace thicket::testrun {

// Problems kept, with a walkthrough each, at most; the others are counted.
constexpr std::size_t kMaxOutputProblems = 20;

// The problems seen in all the plays it is told of, each once, with where it
// was first seen. The document must outlive it.
class OutputChecks {
 public:
  // Notes the names that the document's s: directives set.
  explicit OutputChecks(const Json::Value& document);

  // Looks at text (action's text, or its directive's body), about to be
  // printed with variables; a problem not seen before is kept with where(),
  // the walkthrough that shows it.
  void check(const Json::Value& action, std::string_view text, const VariableTable& variables,
             const std::function<std::string()>& where);


  // The problems seen so far, listed or not.
  std::size_t seenCount() const { return seen_.size(); }

  // One line per problem, in the order of the file, as the checker writes
  // findings: "FILE:LINE:COL: warning: MESSAGE; shown by WHERE [CODE]",
  // then "output: N more problems" past kMaxOutputProblems.
  std::string report(const std::string& gamePath, const std::string& text) const;

 private:
  struct Problem {
    std::size_t offset;  // in the game file's text
    std::string message;
    std::string code;
    std::string where;
  };
  void keep(const Json::Value& action, std::size_t at, const std::string& message,
            const char* code, const std::function<std::string()>& where);
  void gather(const Json::Value& value);

  std::set<std::string, std::less<>> setNames_;  // set by some s:
  bool anyName_ = false;                         // an s: builds its name from references
  // By the action, the kind and the byte of its text: one problem each.
  std::map<std::tuple<const Json::Value*, std::string, std::size_t>, Problem> seen_;
  std::size_t unlisted_ = 0;  // problems past kMaxOutputProblems
  // Actions whose text, holding no reference, has been checked once.
  std::unordered_set<const Json::Value*> checkedPlain_;
};

// An observer in a chain: passes the actions run, the overlays tested and
// the bounds reached on to another observer (or none).
class ChainedObserver : public PlayObserver {
 public:
  explicit ChainedObserver(PlayObserver* inner) : inner_(inner) {}

  void actionRun(const ActionRef& action) override {
    if (inner_ != nullptr) inner_->actionRun(action);
  }
  void overlayTested(const OverlayRef& overlay, bool active) override {
    if (inner_ != nullptr) inner_->overlayTested(overlay, active);
  }
  void boundReached(Bound bound) override {
    if (inner_ != nullptr) inner_->boundReached(bound);
  }

 private:
  PlayObserver* inner_;
};

// Passes what runs to another observer (or none) and checks each printed
// text with checks, saying where by where().
class OutputWatch : public ChainedObserver {
 public:
  OutputWatch(OutputChecks& checks, PlayObserver* inner, std::function<std::string()> where)
      : ChainedObserver(inner), checks_(checks), where_(std::move(where)) {}

  // Checked by the document's value: the tree played must keep its links.
  void textPrinting(const ActionRef& action, std::string_view text,
                    const VariableTable& variables) override {
    if (const Json::Value* value = action.source()) checks_.check(*value, text, variables, where_);
  }

 private:
  OutputChecks& checks_;
  std::function<std::string()> where_;
};

}  // namespace thicket::testrun

#endif  // TESTRUN_OUTPUT_CHECKS_H_
