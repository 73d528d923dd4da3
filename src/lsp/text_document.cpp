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

void TextDocument::index() {
  lineStarts_.assign(1, 0);
  asciiLines_.clear();
  bool ascii = true;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const char c = text_[i];
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (c == '\n' || (c == '\r' && (i + 1 == text_.size() || text_[i + 1] != '\n'))) {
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
  text_.replace(begin, end - begin, text);
  index();
  return true;
}

}  // namespace thicket::lsp
