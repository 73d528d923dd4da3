#include "testrun/explore_play.h"

#include <algorithm>

#include "actions/directive.h"
#include "testrun/coverage.h"
#include "testrun/goals.h"
#include "testrun/output_checks.h"

namespace thicket::testrun {

LineBuffer::int_type LineBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::string* line = source_.nextLine();
  if (line == nullptr) return traits_type::eof();
  current_ = *line;
  current_ += '\n';
  setg(current_.data(), current_.data(), current_.data() + current_.size());
  return traits_type::to_int_type(*gptr());
}

void Watcher::start(const Session* session) {
  session_ = session;
  ending = nullptr;
  pausing = false;
  bounds.clear();
}

Watcher::ItemKind Watcher::kindOf(const ActionRef& item) {
  if (item.index() >= kinds_.size()) kinds_.resize(std::size_t{item.index()} + 1);
  ItemKind& kind = kinds_[item.index()];
  if (kind == ItemKind::kUnseen) {
    const GameNode* action = item.source();
    Directive directive;
    kind = action == nullptr               ? ItemKind::kOther
           : isEndingAction(*action)       ? ItemKind::kEnding
           : action->isString() && parseDirective(action->asString(), &directive) &&
                   directive.letter == kPauseLetter
               ? ItemKind::kPause
               : ItemKind::kOther;
  }
  return kind;
}

void Watcher::actionRun(const ActionRef& ran) {
  coverage_.actionRun(ran);
  if (ending == nullptr && session_->running && kindOf(ran) == ItemKind::kEnding) {
    ending = ran.source();
  }
}

void Watcher::overlayTested(const OverlayRef& overlay, bool active) {
  coverage_.overlayTested(overlay, active);
}

void Watcher::boundReached(Bound bound) {
  if (std::find(bounds.begin(), bounds.end(), bound) == bounds.end()) bounds.push_back(bound);
}

void Watcher::textPrinting(const ActionRef& ran, std::string_view text,
                           const VariableTable& variables) {
  if (ran.source() == nullptr) return;
  const GameNode& action = *ran.source();
  if (checks != nullptr) checks->check(action, text, variables, where);
  pausing = kindOf(ran) == ItemKind::kPause;
}

}  // namespace thicket::testrun
