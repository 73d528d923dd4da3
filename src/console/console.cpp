#include "console/console.h"

#include <istream>
#include <limits>
#include <ostream>

namespace {

constexpr std::size_t kLineWidth = 80;

}  // namespace

std::string wrapText(std::string text) {
  // p is the last index of the current 80-byte window; the window's line
  // starts at p - 79. A line is folded only while 80 or more bytes remain.
  std::size_t p = kLineWidth - 1;
  while (p < text.size()) {
    const std::size_t start = p - (kLineWidth - 1);
    const std::size_t feed = text.find('\n', start);
    if (feed != std::string::npos && feed <= p) {
      p = feed + kLineWidth;
      continue;
    }
    const std::size_t space = text.rfind(' ', p);
    if (space != std::string::npos && space >= start) {
      text[space] = '\n';
      p = space + kLineWidth;
      continue;
    }
    text.insert(p, 1, '\n');
    p += kLineWidth;
  }
  return text;
}

Console::Console(std::istream& in, std::ostream& out, std::ostream& err)
    : in_(in), out_(out), err_(err) {}

void Console::printWrapped(const std::string& text) {
  if (text.empty()) return;
  const std::string folded = wrapText(text);
  out_.write(folded.data(), static_cast<std::streamsize>(folded.size()));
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
