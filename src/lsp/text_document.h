// An open document's text and the positions of the protocol: lines counted
// from 0, and characters counted in UTF-16 code units within a line.
#ifndef LSP_TEXT_DOCUMENT_H_
#define LSP_TEXT_DOCUMENT_H_

#include <cstddef>
#include <string>
#include <vector>

namespace thicket::lsp {

struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
};

class TextDocument {
 public:
  TextDocument() { index(); }
  explicit TextDocument(std::string text) : text_(std::move(text)) { index(); }

  const std::string& text() const { return text_; }

  // The byte offset of position: a line past the last is the end of the
  // text, a character past the line's end is its end, and one inside a
  // character of several bytes is its start.
  std::size_t offsetOf(Position position) const;
  // The offset of the byte at column bytes of line, both counted from 0, as
  // far as the line goes.
  std::size_t offsetAt(std::size_t line, std::size_t bytes) const;
  // The position of a byte offset; an offset past the end is the end.
  Position positionOf(std::size_t offset) const;

  // Replaces the bytes from begin to end (offsets, begin <= end) with text.
  // False, changing nothing, when the result would be longer than maxBytes.
  bool replace(std::size_t begin, std::size_t end, const std::string& text, std::size_t maxBytes);

 private:
  void index();
  // Whether the byte at offset ends a line: a LF, or a CR not before a LF.
  bool endsLine(std::size_t at) const;

  std::string text_;
  // Where each line starts. "\r\n", "\n" and a lone "\r" each end a line.
  std::vector<std::size_t> lineStarts_;
  // Whether each line is ASCII alone, where a byte is a code unit: the
  // lines of a large generated game run to many thousands of bytes.
  std::vector<bool> asciiLines_;
};

}  // namespace thicket::lsp

#endif  // LSP_TEXT_DOCUMENT_H_
