/*
 * Feeds typed lines to the console on demand, watches each play, logs what plays ran for a later
 * count, and spreads work across threads. LineBuffer asks its source for a line only when the
 * stream's buffer is empty, so the source hands out exactly the lines the game read. Watcher
 * passes what ran on to its coverage target and records the play's ending, pause state and bounds.
 * PlayLog packs the same events into 32-bit entries that tell later replays into a Coverage in
 * play order.
 */
#include "testrun/explore_play.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "actions/directive.h"
#include "testrun/coverage.h"
#include "testrun/goals.h"
#include "testrun/output_checks.h"

namespace thicket::testrun {

LineBuffer::int_type LineBuffer::underflow() {
  // Characters are still left in the current line, so no new line is fetched.
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::string* line = source_.nextLine();
  if (line == nullptr) return traits_type::eof();
  current_ = *line;
  // The line feed is appended so the console's line reads see each line end. The get area points
  // into current_, which stays valid until the next underflow overwrites it.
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
  // kinds_ grows up to the item's number; resize fills new slots with the enum's first value,
  // kUnseen, so each item is classified only on its first run.
  if (item.index() >= kinds_.size()) kinds_.resize(std::size_t{item.index()} + 1);
  ItemKind& kind = kinds_[item.index()];
  if (kind == ItemKind::kUnseen) {
    const GameNode* action = item.source();
    Directive directive;
    // A missing source is kOther. Ending actions are checked before pauses, and only a string
    // whose directive parses with the pause letter counts as a pause.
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
  // Only the first ending run while the session is still running is kept. A later e: in the same
  // array, or the closing one run after play stops, leaves it unchanged.
  if (ending == nullptr && session_->running && kindOf(ran) == ItemKind::kEnding) {
    ending = ran.source();
  }
}

void Watcher::overlayTested(const OverlayRef& overlay, bool active) {
  coverage_.overlayTested(overlay, active);
}

void Watcher::boundReached(Bound bound) {
  // Each bound is recorded once per line, whatever number of times it is hit.
  if (std::find(bounds.begin(), bounds.end(), bound) == bounds.end()) bounds.push_back(bound);
}

void Watcher::textPrinting(const ActionRef& ran, std::string_view text,
                           const VariableTable& variables) {
  // Texts with no source are neither checked nor allowed to change pausing.
  if (ran.source() == nullptr) return;
  const GameNode& action = *ran.source();
  if (checks != nullptr) {
    const std::size_t seen = checks->seenCount();
    checks->check(action, text, variables, where);
    // A new problem shows up as a rise in seenCount during this check; a problem already seen adds
    // nothing and is not reported again.
    if (onNewProblem && checks->seenCount() != seen) onNewProblem(action, text, variables);
  }
  // pausing is set on every printed text, so it describes only the last one.
  pausing = kindOf(ran) == ItemKind::kPause;
}

void PlayLog::tell(std::size_t begin, std::size_t end, Coverage& coverage) const {
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint32_t entry = entries_[i];
    // The low two bits tag each entry: 0 is an action, 3 is a repeated overlay, and 1 or 2 is an
    // overlay active or inactive. For example, overlay 5 active 3 times is stored as 23 (5<<2|3)
    // then 7 (3<<1|1), which tells overlayTested(5, true, 3).
    if ((entry & 3) == 0) {
      coverage.actionRun(ActionRef(tree_, entry >> 2));
    } else if ((entry & 3) == kRepeated) {
      // The count entry is consumed here, so the loop's ++i moves past both entries.
      const std::uint32_t times = entries_[++i];
      coverage.overlayTested(OverlayRef(tree_, entry >> 2), (times & 1) != 0, times >> 1);
    } else {
      coverage.overlayTested(OverlayRef(tree_, entry >> 2), (entry & 3) == kActive);
    }
  }
}

void forEachOnJobs(unsigned jobs, std::size_t count,
                   const std::function<void(unsigned job, std::size_t item)>& work) {
  std::atomic<std::size_t> next{0};
  const auto take = [&](unsigned job) {
    // fetch_add hands each number to exactly one caller; join below makes the work of the helper
    // threads visible before the function returns.
    for (std::size_t item; (item = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      work(job, item);
    }
  };
  std::vector<std::thread> threads;
  // jobs 0 counts as 1, and the thread count never exceeds count: with jobs 4 and count 2, one
  // helper runs beside this thread; with count 0 there are no helpers and take(0) returns at once.
  const std::size_t helpers = count == 0 ? 0 : std::min<std::size_t>(std::max(jobs, 1u), count) - 1;
  for (unsigned job = 1; job <= helpers; ++job) threads.emplace_back(take, job);
  take(0);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace thicket::testrun
