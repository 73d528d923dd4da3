#include "lsp/text_document.h"

#include <algorithm>

namespace thicket::lsp {

namespace {

// Bytes of the UTF-8 character that starts with lead; 1 for a byte that
// starts none, which counts as one code unit of its own.
std::size_t sequenceBytes(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

// The bytes of the character at text[at], checked: a truncated or broken
// sequence gives 1.
std::size_t characterBytes(const std::string& text, std::size_t at, std::size_t end) {
  const std::size_t size = sequenceBytes(static_cast<unsigned char>(text[at]));
  if (size > end - at) return 1;
  for (std::size_t i = 1; i < size; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return size;
}

}  // namespace

bool TextDocument::endsLine(std::size_t at) const {
  const char c = text_[at];
  return c == '\n' || (c == '\r' && (at + 1 == text_.size() || text_[at + 1] != '\n'));
}

void TextDocument::index() {
  lineStarts_.assign(1, 0);
  asciiLines_.clear();
  bool ascii = true;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (static_cast<unsigned char>(text_[i]) >= 0x80) ascii = false;
    if (endsLine(i)) {
      lineStarts_.push_back(i + 1);
      asciiLines_.push_back(ascii);
      ascii = true;
    }
  }
  asciiLines_.push_back(ascii);
}

std::size_t TextDocument::offsetOf(Position position) const {
  if (position.line >= lineStarts_.size()) return text_.size();
  std::size_t at = lineStarts_[position.line];
  std::size_t end =
      position.line + 1 < lineStarts_.size() ? lineStarts_[position.line + 1] : text_.size();
  // The line's end stops before its line end.
  while (end > at && (text_[end - 1] == '\n' || text_[end - 1] == '\r')) --end;
  if (asciiLines_[position.line]) return at + std::min(position.character, end - at);
  std::size_t units = 0;
  while (at < end && units < position.character) {
    const std::size_t bytes = characterBytes(text_, at, end);
    const std::size_t width = bytes == 4 ? 2 : 1;
    if (units + width > position.character) break;
    units += width;
    at += bytes;
  }
  return at;
}

std::size_t TextDocument::offsetAt(std::size_t line, std::size_t bytes) const {
  if (line >= lineStarts_.size()) return text_.size();
  const std::size_t start = lineStarts_[line];
  std::size_t end = line + 1 < lineStarts_.size() ? lineStarts_[line + 1] : text_.size();
  while (end > start && (text_[end - 1] == '\n' || text_[end - 1] == '\r')) --end;
  return start + std::min(bytes, end - start);
}

Position TextDocument::positionOf(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  Position position;
  position.line = static_cast<std::size_t>(next - lineStarts_.begin()) - 1;
  std::size_t at = lineStarts_[position.line];
  if (asciiLines_[position.line]) {
    position.character = offset - at;
    return position;
  }
  while (at < offset) {
    const std::size_t bytes = characterBytes(text_, at, text_.size());
    position.character += bytes == 4 ? 2 : 1;
    at += bytes;
  }
  return position;
}

bool TextDocument::replace(std::size_t begin, std::size_t end, const std::string& text,
                           std::size_t maxBytes) {
  end = std::min(end, text_.size());
  begin = std::min(begin, end);
  if (text.size() > maxBytes || text_.size() - (end - begin) > maxBytes - text.size()) {
    return false;
  }
  // Only the lines that the change touches are scanned again. A line start
  // past end stays one, moved by the change in size: the byte before it and
  // the one after are as they were. Those from begin to end go, and the
  // scan starts a byte early, at a CR that the change may pair with a LF.
  const auto gone = std::lower_bound(lineStarts_.begin() + 1, lineStarts_.end(), begin);
  const auto kept = std::upper_bound(gone, lineStarts_.end(), end);
  const std::size_t line = static_cast<std::size_t>(gone - lineStarts_.begin()) - 1;
  const std::size_t firstKept = static_cast<std::size_t>(kept - lineStarts_.begin());
  text_.replace(begin, end - begin, text);
  const std::size_t newEnd = begin + text.size();
  std::vector<std::size_t> starts;
  for (std::size_t i = begin == 0 ? 0 : begin - 1; i < newEnd; ++i) {
    if (endsLine(i)) starts.push_back(i + 1);
  }
  for (auto at = kept; at != lineStarts_.end(); ++at) *at = *at - end + newEnd;
  lineStarts_.erase(gone, kept);
  lineStarts_.insert(lineStarts_.begin() + static_cast<std::ptrdiff_t>(line + 1), starts.begin(),
                     starts.end());
  asciiLines_.erase(asciiLines_.begin() + static_cast<std::ptrdiff_t>(line + 1),
                    asciiLines_.begin() + static_cast<std::ptrdiff_t>(firstKept));
  asciiLines_.insert(asciiLines_.begin() + static_cast<std::ptrdiff_t>(line + 1), starts.size(),
                     true);
  for (std::size_t changed = line; changed <= line + starts.size(); ++changed) {
    const std::size_t from = lineStarts_[changed];
    const std::size_t to =
        changed + 1 < lineStarts_.size() ? lineStarts_[changed + 1] : text_.size();
    asciiLines_[changed] = std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(from),
                                       text_.begin() + static_cast<std::ptrdiff_t>(to),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }
  return true;
}

}  // namespace thicket::lsp
