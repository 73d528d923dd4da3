#include "console/completion.h"

#include <algorithm>

namespace thicket {

std::string completeWord(const std::vector<std::string>& words, const std::string& prefix) {
  std::string lower = prefix;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  auto first = std::lower_bound(words.begin(), words.end(), lower);
  auto last = first;
  while (last != words.end() && last->compare(0, lower.size(), lower) == 0) ++last;
  if (first == last) return "";
  if (last - first == 1) return first->substr(lower.size()) + " ";
  // Sorted, the first and the last share what all between them share.
  const std::string& a = *first;
  const std::string& b = *(last - 1);
  std::size_t shared = lower.size();
  while (shared < a.size() && shared < b.size() && a[shared] == b[shared]) ++shared;
  // Never half a UTF-8 character: back to the start of the one they differ in.
  while (shared > lower.size() && shared < a.size() &&
         (static_cast<unsigned char>(a[shared]) & 0xC0) == 0x80) {
    --shared;
  }
  return a.substr(lower.size(), shared - lower.size());
}

}  // namespace thicket
