#include "lsp/framing.h"

#include <algorithm>
#include <cctype>

namespace thicket::lsp {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::string_view kLengthField = "content-length";

// The header field name of line, lower-cased, and its value without the
// blanks around it. False when the line has no ":".
bool splitField(std::string_view line, std::string* name, std::string_view* value) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  name->clear();
  for (const char c : line.substr(0, colon)) {
    name->push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  std::string_view rest = line.substr(colon + 1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  *value = rest;
  return true;
}

// A length of digits alone; false for anything else, or one too long to count.
bool parseLength(std::string_view text, std::size_t* length) {
  if (text.empty() || text.size() > 18) return false;
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  *length = value;
  return true;
}

}  // namespace

bool MessageReader::fill() {
  if (start_ < buffer_.size()) return true;
  buffer_.clear();
  start_ = 0;
  buffer_.resize(kChunkBytes);
  const std::size_t got = read_(&buffer_[0], buffer_.size());
  buffer_.resize(got);
  return got != 0;
}

bool MessageReader::readLine(std::string* line, bool* tooLong) {
  line->clear();
  *tooLong = false;
  while (fill()) {
    const std::size_t end = buffer_.find('\n', start_);
    const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
    line->append(buffer_, start_, stop - start_);
    start_ = end == std::string::npos ? buffer_.size() : end + 1;
    if (line->size() > kMaxHeaderLineBytes) {
      *tooLong = true;
      return true;
    }
    if (end != std::string::npos) {
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
  }
  return false;
}

MessageReader::Result MessageReader::next(std::string* body) {
  body->clear();
  std::string line;
  std::string name;
  std::size_t headerBytes = 0;
  bool haveLength = false;
  bool badLength = false;
  std::size_t length = 0;
  // Blank lines before a header are tolerated: some clients end a body with
  // a line end that its length does not count.
  bool started = false;
  for (;;) {
    bool tooLong = false;
    if (!readLine(&line, &tooLong)) return Result::kEnd;
    if (tooLong) return Result::kBadHeader;
    headerBytes += line.size() + 2;
    if (headerBytes > kMaxHeaderBytes) return Result::kBadHeader;
    if (line.empty()) {
      if (!started) continue;
      break;
    }
    started = true;
    std::string_view value;
    if (!splitField(line, &name, &value)) return Result::kBadHeader;
    if (name == kLengthField) {
      if (haveLength || !parseLength(value, &length)) badLength = true;
      haveLength = true;
    }
  }
  if (!haveLength || badLength) return Result::kBadHeader;
  if (length > kMaxMessageBytes) {
    // Skipped without keeping it: only its length is known to be wrong.
    std::size_t left = length;
    while (left != 0) {
      if (!fill()) return Result::kEnd;
      const std::size_t take = std::min(left, buffer_.size() - start_);
      start_ += take;
      left -= take;
    }
    return Result::kTooLarge;
  }
  body->reserve(length);
  while (body->size() < length) {
    if (!fill()) {
      body->clear();
      return Result::kEnd;
    }
    const std::size_t take = std::min(length - body->size(), buffer_.size() - start_);
    body->append(buffer_, start_, take);
    start_ += take;
  }
  return Result::kMessage;
}

std::string frameMessage(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace thicket::lsp
