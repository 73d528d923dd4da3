#include "testrun/explore_play.h"

#include <algorithm>

#include "actions/directive.h"
#include "testrun/coverage.h"
#include "testrun/goals.h"
#include "testrun/output_checks.h"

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

void Watcher::actionRun(const ActionRef& ran) {
  coverage_.actionRun(ran);
  const GameNode* action = ran.source();
  if (ending == nullptr && session_->running && action != nullptr && isEndingAction(*action)) {
    ending = action;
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
  Directive directive;
  pausing = action.isString() && parseDirective(action.asString(), &directive) &&
            directive.letter == kPauseLetter;
}
