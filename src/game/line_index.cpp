/*
 * Records where every line starts once, so that locate finds an offset's line by a binary search
 * over those starts; locate only means something for offsets into the text given to the
 * constructor.
 */
#include "game/line_index.h"

#include <algorithm>

namespace thicket {

LineIndex::LineIndex(const std::string& text) : size_(text.size()), lineStarts_{0} {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // A CR LF counts as one break: skipping the LF puts the next start after both bytes, so
      // "a\r\nb" gives starts 0 and 3.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lineStarts_.push_back(i + 1);
    } else if (text[i] == '\n') {
      lineStarts_.push_back(i + 1);
    }
  }
}

void LineIndex::locate(std::size_t offset, std::size_t* line, std::size_t* column) const {
  offset = std::min(offset, size_);
  // The last line start at or before offset; the first start is 0.
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  // Never below zero, since the first start is 0 and no offset is less.
  const std::size_t index = static_cast<std::size_t>(next - lineStarts_.begin()) - 1;
  *line = index + 1;
  *column = offset - lineStarts_[index] + 1;
}

}  // namespace thicket
