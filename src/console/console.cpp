#include "console/console.h"

#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

namespace {

constexpr std::size_t kLineWidth = 80;

}  // namespace

std::string wrapText(const std::string& text) {
  // Each line starts at `start` in text and is decided inside its 80-byte
  // window start .. start + 79; a line is folded only while 80 or more bytes
  // remain. Changes happen only before the next line's start, so the folded
  // text is built as we go instead of by inserting into text, and the search
  // for a line feed stays inside the window: long texts cost linear time.
  std::string folded;
  folded.reserve(text.size() + text.size() / (kLineWidth - 1) + 1);
  const char* const data = text.data();
  std::size_t start = 0;
  while (text.size() - start >= kLineWidth) {
    const char* const window = data + start;
    if (const void* feed = std::memchr(window, '\n', kLineWidth)) {
      const std::size_t end = static_cast<const char*>(feed) - data + 1;
      folded.append(window, end - start);
      start = end;
      continue;
    }
    std::size_t space = start + kLineWidth;
    while (space > start && data[space - 1] != ' ') --space;
    if (space > start) {
      folded.append(window, space - 1 - start);
      folded += '\n';
      start = space;
      continue;
    }
    folded.append(window, kLineWidth - 1);
    folded += '\n';
    start += kLineWidth - 1;
  }
  folded.append(data + start, text.size() - start);
  return folded;
}

Console::Console(std::istream& in, std::ostream& out, std::ostream& err)
    : in_(in), out_(out), err_(err) {}

void Console::printWrapped(const std::string& text) {
  if (text.empty()) return;
  // A text shorter than a line is never folded: write it without a copy.
  if (text.size() < kLineWidth) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    const std::string folded = wrapText(text);
    out_.write(folded.data(), static_cast<std::streamsize>(folded.size()));
  }
  out_.put('\n');
  out_.flush();
}

std::string Console::readCommandLine() {
  out_.write(kPrompt, sizeof kPrompt - 1);
  lineBuffer_[0] = '\0';
  while (lineBuffer_[0] == '\0' && !inputEnded_) {
    in_.getline(lineBuffer_, kLineBufferSize);
    if (in_.fail() || in_.bad()) {
      // Nothing stored and nothing more to read: no non-empty line can come.
      // Retrying here would spin for ever.
      if (lineBuffer_[0] == '\0' && (in_.eof() || in_.bad())) {
        inputEnded_ = true;
        break;
      }
      discardInputLine();
    }
  }
  out_.put('\n');
  out_.flush();
  return std::string(lineBuffer_);
}

void Console::discardInputLine() {
  if (inputEnded_) return;
  in_.clear();
  in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

int Console::reportErrorAndWait(const std::string& message) {
  const std::size_t last = message.find_last_not_of("\r\n");
  const std::size_t length = last == std::string::npos ? 0 : last + 1;
  err_.write(message.data(), static_cast<std::streamsize>(length));
  err_.flush();
  discardInputLine();
  return 1;
}
