#include "testrun/line_diff.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

namespace thicket::testrun {

namespace {

using Index = std::ptrdiff_t;
using Lines = std::vector<std::string_view>;
// Lines as numbers, the same for the same text, so that a comparison costs
// the same however long the lines are.
using Ids = std::vector<std::size_t>;

void number(const Lines& a, const Lines& b, Ids* aIds, Ids* bIds) {
  std::unordered_map<std::string_view, std::size_t> ids;
  ids.reserve(a.size() + b.size());
  for (const auto& [lines, out] : {std::pair{&a, aIds}, std::pair{&b, bIds}}) {
    out->reserve(lines->size());
    for (std::string_view line : *lines) out->push_back(ids.emplace(line, ids.size()).first->second);
  }
}

// Myers' divide and conquer: each part is cut at a point that a shortest edit
// passes through, found by searching from both ends at once, so that only two
// rows of furthest reaches are ever held.
class Differ {
 public:
  Differ(const Lines& a, const Lines& b, std::uint64_t maxWork) : workLeft_(maxWork) {
    number(a, b, &a_, &b_);
    edit_.removed.assign(a.size(), false);
    edit_.added.assign(b.size(), false);
  }

  LineEdit run() {
    compare(0, static_cast<Index>(a_.size()), 0, static_cast<Index>(b_.size()));
    return std::move(edit_);
  }

 private:
  // Marks a shortest edit from a[aLo, aHi) to b[bLo, bHi). The parts get
  // about half the edits each, so the recursion is as deep as log of them.
  void compare(Index aLo, Index aHi, Index bLo, Index bHi) {
    while (aLo < aHi && bLo < bHi && a_[aLo] == b_[bLo]) ++aLo, ++bLo;
    while (aLo < aHi && bLo < bHi && a_[aHi - 1] == b_[bHi - 1]) --aHi, --bHi;
    Index x = 0;
    Index y = 0;
    const bool cut = aLo < aHi && bLo < bHi && middle(aLo, aHi, bLo, bHi, &x, &y) &&
                     (x != aLo || y != bLo) && (x != aHi || y != bHi);
    if (!cut) {
      for (Index i = aLo; i < aHi; ++i) edit_.removed[i] = true;
      for (Index j = bLo; j < bHi; ++j) edit_.added[j] = true;
      return;
    }
    compare(aLo, x, bLo, y);
    compare(x, aHi, y, bHi);
  }

  // Takes one unit of work; false once there is none left.
  bool spend() {
    if (workLeft_ == 0) return false;
    --workLeft_;
    return true;
  }

  // Finds (*x, *y), a point on a shortest edit from a[aLo, aHi) to
  // b[bLo, bHi), where the search forward from the start meets the search
  // backward from the end. forward_[k] is the furthest x reached on diagonal
  // x - y = k, backward_[k] the same from the end. Returns false when the
  // work runs out first.
  bool middle(Index aLo, Index aHi, Index bLo, Index bHi, Index* x, Index* y) {
    const Index n = aHi - aLo;
    const Index m = bHi - bLo;
    const Index maxD = (n + m + 1) / 2;
    const Index offset = maxD;
    const Index length = 2 * maxD + 2;
    forward_.assign(static_cast<std::size_t>(length), -1);
    backward_.assign(static_cast<std::size_t>(length), -1);
    forward_[offset + 1] = 0;
    backward_[offset + 1] = 0;
    const Index delta = n - m;
    // With an odd delta the paths meet on a forward step, else on a backward.
    const bool meetForward = delta % 2 != 0;
    // Diagonals that ran off the edges, cut from later rows.
    Index forwardStart = 0;
    Index forwardEnd = 0;
    Index backwardStart = 0;
    Index backwardEnd = 0;
    for (Index d = 0; d < maxD; ++d) {
      for (Index k = -d + forwardStart; k <= d - forwardEnd; k += 2) {
        const Index at = offset + k;
        Index x1 = k == -d || (k != d && forward_[at - 1] < forward_[at + 1]) ? forward_[at + 1]
                                                                             : forward_[at - 1] + 1;
        Index y1 = x1 - k;
        if (!spend()) return false;
        while (x1 < n && y1 < m && a_[aLo + x1] == b_[bLo + y1]) {
          if (!spend()) return false;
          ++x1, ++y1;
        }
        forward_[at] = x1;
        if (x1 > n) {
          forwardEnd += 2;
        } else if (y1 > m) {
          forwardStart += 2;
        } else if (meetForward) {
          const Index back = offset + delta - k;
          if (back >= 0 && back < length && backward_[back] != -1 && x1 >= n - backward_[back]) {
            *x = aLo + x1;
            *y = bLo + y1;
            return true;
          }
        }
      }
      for (Index k = -d + backwardStart; k <= d - backwardEnd; k += 2) {
        const Index at = offset + k;
        Index x2 = k == -d || (k != d && backward_[at - 1] < backward_[at + 1])
                       ? backward_[at + 1]
                       : backward_[at - 1] + 1;
        Index y2 = x2 - k;
        if (!spend()) return false;
        while (x2 < n && y2 < m && a_[aHi - x2 - 1] == b_[bHi - y2 - 1]) {
          if (!spend()) return false;
          ++x2, ++y2;
        }
        backward_[at] = x2;
        if (x2 > n) {
          backwardEnd += 2;
        } else if (y2 > m) {
          backwardStart += 2;
        } else if (!meetForward) {
          const Index front = offset + delta - k;
          if (front >= 0 && front < length && forward_[front] != -1 &&
              forward_[front] >= n - x2) {
            *x = aLo + forward_[front];
            *y = bLo + forward_[front] - (front - offset);
            return true;
          }
        }
      }
    }
    return false;
  }

  Ids a_;
  Ids b_;
  std::uint64_t workLeft_;
  LineEdit edit_;
  std::vector<Index> forward_;
  std::vector<Index> backward_;
};

}  // namespace

LineEdit diffLines(const Lines& a, const Lines& b, std::uint64_t maxWork) {
  return Differ(a, b, maxWork).run();
}

}  // namespace thicket::testrun
