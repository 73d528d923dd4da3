// The difference of two lists of lines, as the failure report of a replay
// shows it: found in space linear in the lines and in bounded time.
#ifndef TESTRUN_LINE_DIFF_H_
#define TESTRUN_LINE_DIFF_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace thicket::testrun {

// Which lines an edit from a to b removes from a and adds from b; the lines
// of each list left unmarked are the common ones, in the same order.
struct LineEdit {
  std::vector<bool> removed;  // one per line of a
  std::vector<bool> added;    // one per line of b
};

// Lines compared at most by diffLines beyond the common head and tail: about
// a second's work, enough for a shortest edit of some thousands of lines.
constexpr std::uint64_t kMaxDiffWork = std::uint64_t{1} << 25;

// A shortest edit from a to b (Myers' O(ND) search, in linear space), once
// the common head and tail are cut. When the search has compared maxWork
// lines, each part still unsolved is given as all its lines of a removed and
// all its lines of b added: a true edit, if not the shortest.
LineEdit diffLines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                   std::uint64_t maxWork = kMaxDiffWork);

}  // namespace thicket::testrun

#endif  // TESTRUN_LINE_DIFF_H_
