/*
 * Computes an edit distance that counts a swap of neighbouring bytes as one edit and gives up past
 * a limit, then uses it to name the reserved word nearest a possibly misspelt word. closeWord
 * calls editDistance once per candidate, with a limit set by that candidate's length.
 */
#include "check/spelling.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace thicket::check {

std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  // Each edit changes the length by at most one, so a gap above limit already settles the answer:
  // "abcdefgh" against "a" with limit 2 returns 3 here, before any row is built.
  if (gap > limit) return limit + 1;
  // Three rows of the table of distances between prefixes: the swap of two
  // neighbouring bytes looks two rows back.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    std::size_t rowLeast = current[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
      // For "gmae" against "game", at i=3, j=3 the pairs "ma" and "am" cross, so the cell takes
      // before[1], which is 0, plus one; the final distance is 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, before[j - 2] + 1);
      }
      current[j] = best;
      rowLeast = std::min(rowLeast, best);
    }
    // Once every cell of a row exceeds limit, no later cell can drop back under it, so the scan
    // stops early.
    if (rowLeast > limit) return limit + 1;
    before.swap(previous);
    previous.swap(current);
  }
  return std::min(previous[b.size()], limit + 1);
}

const char* closeWord(std::string_view word, std::initializer_list<const char*> candidates) {
  const char* best = nullptr;
  std::size_t bestDistance = 0;
  for (const char* candidate : candidates) {
    const std::size_t size = std::strlen(candidate);
    const std::size_t allowed = size <= 4 ? 1 : 2;
    const std::size_t distance = editDistance(word, candidate, allowed);
    // An exact match returns null at once, even if an earlier candidate was close. The strict <
    // below keeps the earlier candidate on a tie.
    if (distance == 0) return nullptr;
    if (distance <= allowed && (best == nullptr || distance < bestDistance)) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace thicket::check
