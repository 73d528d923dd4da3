// Near misses: which reserved word a misspelt key or member was probably
// meant to be.
#ifndef CHECK_SPELLING_H_
#define CHECK_SPELLING_H_

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace thicket::check {

// The number of single-byte insertions, deletions, substitutions and swaps of
// two neighbouring bytes that turn a into b. Stops counting at limit + 1, so
// that a long word costs no more than its first bytes' worth.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit);

// The candidate nearest to word, if it is close: at most one edit away for a
// candidate of up to four bytes, two for a longer one. The earlier candidate
// wins a tie. Null when none is close, or when word is one of them.
const char* closeWord(std::string_view word, std::initializer_list<const char*> candidates);

}  // namespace thicket::check

#endif  // CHECK_SPELLING_H_
