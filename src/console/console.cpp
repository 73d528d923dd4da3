#include "console/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

namespace thicket {

namespace {

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 character that starts at s, of which
// `available` bytes exist; 0 when none starts there. Overlong forms,
// surrogates and code points past U+10FFFF are not well-formed.
std::size_t utf8Length(const unsigned char* s, std::size_t available) {
  std::size_t length = 0;
  unsigned char low = 0x80;   // the range of the second byte
  unsigned char high = 0xBF;
  if (s[0] >= 0xC2 && s[0] <= 0xDF) {
    length = 2;
  } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
    length = 3;
    if (s[0] == 0xE0) low = 0xA0;
    if (s[0] == 0xED) high = 0x9F;
  } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
    length = 4;
    if (s[0] == 0xF0) low = 0x90;
    if (s[0] == 0xF4) high = 0x8F;
  }
  if (length == 0 || available < length || s[1] < low || s[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuationByte(s[i])) return 0;
  }
  return length;
}

// Where to cut the `width` bytes at line, which hold no blank to break at
// (`available` bytes exist from line on): after `width` bytes, unless that
// splits a well-formed UTF-8 character, which then starts the next line. A
// character starts at most three bytes back, so the line never becomes empty.
std::size_t cutBefore(const char* line, std::size_t width, std::size_t available) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(line);
  for (std::size_t back = 1; back <= 3 && back < width; ++back) {
    const std::size_t at = width - back;
    if (!isContinuationByte(bytes[at])) {
      return utf8Length(bytes + at, available - at) > back ? at : width;
    }
  }
  return width;
}

}  // namespace

std::string wrapText(std::string_view text, std::size_t width) {
  // Each line starts at `start` in text and is decided inside its window of
  // width + 1 bytes, start .. start + width; a line is folded only while a
  // whole window remains. Changes happen only before the next line's start,
  // so the folded text is built as we go instead of by inserting into text,
  // and the search for a line feed stays inside the window: long texts cost
  // linear time.
  const std::size_t window = width + 1;
  std::string folded;
  folded.reserve(text.size() + text.size() / width + 1);
  const char* const data = text.data();
  std::size_t start = 0;
  while (text.size() - start >= window) {
    const char* const line = data + start;
    if (const void* feed = std::memchr(line, '\n', window)) {
      const std::size_t end = static_cast<const char*>(feed) - data + 1;
      folded.append(line, end - start);
      start = end;
      continue;
    }
    std::size_t space = start + window;
    while (space > start && data[space - 1] != ' ') --space;
    if (space > start) {
      folded.append(line, space - 1 - start);
      folded += '\n';
      start = space;
      continue;
    }
    const std::size_t cut = cutBefore(line, width, text.size() - start);
    folded.append(line, cut);
    folded += '\n';
    start += cut;
  }
  folded.append(data + start, text.size() - start);
  return folded;
}

Console::Console(std::istream& in, std::ostream& out, std::ostream& err)
    : in_(in), out_(out), err_(err) {}

void Console::printWrapped(std::string_view text) {
  if (text.empty() || outputFailed()) return;
  errno = 0;
  const std::size_t width = wrapWidth_ ? wrapWidth_() : kDefaultWrapWidth;
  // A text that fits a line is never folded: write it without a copy.
  if (text.size() <= width) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    const std::string folded = wrapText(text, width);
    out_.write(folded.data(), static_cast<std::streamsize>(folded.size()));
  }
  out_.put('\n');
  flushOutput();
}

std::string_view cutTypedLine(std::string_view line) {
  line = line.substr(0, std::min(line.size(), Console::kLineBufferSize - 1));
  return line.substr(0, std::min(line.size(), line.find('\0')));
}

std::string_view Console::readSourceLine() {
  // The source shows the prompt itself, after its line feed, so that it can
  // redraw the line; an empty line is skipped as the stream skips it, with
  // no new prompt.
  const char* prompt = kPrompt + 1;
  std::string& line = sourceLine_;
  for (;;) {
    if (!lineSource_->readLine(prompt, true, &line)) {
      inputEnded_ = true;
      line.clear();
      break;
    }
    line.resize(cutTypedLine(line).size());
    if (!line.empty()) break;
    prompt = "";
  }
  if (lineObserver_ != nullptr && !inputEnded_) lineObserver_->lineRead(line);
  errno = 0;
  out_.put('\n');
  if (!flushOutput()) return "";
  return line;
}

std::string_view Console::readCommandLine() {
  if (outputFailed()) return "";
  errno = 0;
  out_.write(kPrompt, lineSource_ != nullptr ? 1 : sizeof kPrompt - 1);
  // Flushed before reading, so that no read waits for a player who cannot
  // see the prompt.
  if (!flushOutput()) return "";
  if (lineSource_ != nullptr) return readSourceLine();
  lineBuffer_[0] = '\0';
  while (lineBuffer_[0] == '\0' && !inputEnded_) {
    in_.getline(lineBuffer_, kLineBufferSize);
    const std::streamsize extracted = in_.gcount();
    if (in_.fail() || in_.bad()) {
      // Nothing stored and nothing more to read: no non-empty line can come.
      // Retrying here would spin for ever.
      if (lineBuffer_[0] == '\0' && (in_.eof() || in_.bad())) {
        inputEnded_ = true;
        break;
      }
      // The line filled the buffer: the rest of it, line end and all, goes.
      discardInputLine();
    } else if (!in_.eof() && extracted >= 2 && lineBuffer_[extracted - 2] == '\r') {
      // The line ended at a line feed, which gcount counts but the buffer
      // holds as the closing NUL: a CR right before it is part of a CR LF
      // line end, not of the line.
      lineBuffer_[extracted - 2] = '\0';
    }
  }
  if (lineObserver_ != nullptr && !inputEnded_) lineObserver_->lineRead(lineBuffer_);
  errno = 0;
  out_.put('\n');
  if (!flushOutput()) return "";
  return lineBuffer_;
}

void Console::discardInputLine() {
  if (inputEnded_) return;
  in_.clear();
  in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

void Console::waitForEnter() {
  if (inputEnded_) return;
  if (lineSource_ != nullptr) {
    std::string ignored;
    if (lineSource_->readLine("", false, &ignored) && lineObserver_ != nullptr) {
      lineObserver_->pauseLineRead();
    }
    return;
  }
  discardInputLine();
  if (lineObserver_ != nullptr && !(in_.eof() && in_.gcount() == 0)) {
    lineObserver_->pauseLineRead();
  }
}

void Console::write(std::string_view text) {
  if (outputFailed()) return;
  errno = 0;
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  flushOutput();
}

int Console::reportOutputFailure() {
  err_ << "thicket: write error: " << std::strerror(outputError_) << '\n';
  err_.flush();
  return 1;
}

bool Console::flushOutput() {
  out_.flush();
  if (out_.good()) return true;
  outputError_ = errno != 0 ? errno : EIO;
  inputEnded_ = true;
  return false;
}

int Console::reportErrorAndWait(const std::string& message) {
  const std::size_t last = message.find_last_not_of("\r\n");
  const std::size_t length = last == std::string::npos ? 0 : last + 1;
  err_.write(message.data(), static_cast<std::streamsize>(length));
  err_.flush();
  discardInputLine();
  return 1;
}

}  // namespace thicket
