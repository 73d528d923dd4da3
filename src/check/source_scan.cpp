#include "check/source_scan.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <json/reader.h>

namespace thicket::check {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Scanner {
 public:
  explicit Scanner(const std::string& text) : text_(text) {}

  std::vector<ObjectSite> run();

 private:
  // An open object or array. An array's `normalizes` says whether loading
  // lower-cases the keys of the objects directly inside it.
  struct Frame {
    bool object;
    std::size_t site;  // index in objects_ when object
    bool normalizes;
  };

  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  bool skipSpaceAndComments();
  bool skipString(bool* escaped = nullptr);
  bool skipScalar();
  std::size_t tokenEnd() const;
  void dropToken();
  bool readKey();
  std::string decodeKey(std::size_t begin, std::size_t end, bool escaped);

  const std::string& text_;
  std::size_t pos_ = 0;
  std::vector<Frame> stack_;
  std::vector<ObjectSite> objects_;
  std::unique_ptr<Json::CharReader> reader_;
};

// Tells whether a comment was passed.
bool Scanner::skipSpaceAndComments() {
  bool comment = false;
  while (!atEnd()) {
    if (isSpace(peek())) {
      ++pos_;
    } else if (peek() == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
      const std::size_t close = text_.find("*/", pos_ + 2);
      pos_ = close == std::string::npos ? text_.size() : close + 2;
      comment = true;
    } else if (peek() == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
      const std::size_t close = text_.find_first_of("\r\n", pos_ + 2);
      pos_ = close == std::string::npos ? text_.size() : close;
      comment = true;
    } else {
      break;
    }
  }
  return comment;
}

// Moves pos_ past the string that starts at it; *escaped tells whether the
// string holds a backslash.
bool Scanner::skipString(bool* escaped) {
  for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
    if (text_[i] == '\\') {
      if (escaped != nullptr) *escaped = true;
      ++i;
    } else if (text_[i] == '"') {
      pos_ = i + 1;
      return true;
    }
  }
  return false;
}

bool Scanner::skipScalar() {
  const std::size_t start = pos_;
  while (!atEnd() && !isSpace(peek()) && std::strchr(",:[]{}\"/", peek()) == nullptr) {
    ++pos_;
  }
  return pos_ != start;
}

// The reader's tokens: a string; a number's digits, point and exponent,
// however they are formed (a sign alone, or a sign and "I", included); a
// literal word; a "/" with the byte after it, when the two open no comment;
// else one byte.
std::size_t Scanner::tokenEnd() const {
  const std::size_t size = text_.size();
  const auto digitsFrom = [&](std::size_t at) {
    while (at < size && isDigit(text_[at])) ++at;
    return at;
  };
  const auto word = [&](const char* literal) {
    const std::size_t length = std::strlen(literal);
    return text_.compare(pos_, length, literal) == 0 ? pos_ + length : pos_ + 1;
  };
  const char c = peek();
  if (c == '"') {
    std::size_t at = pos_ + 1;
    while (at < size && text_[at] != '"') at += text_[at] == '\\' ? 2 : 1;
    return std::min(at + 1, size);
  }
  if ((c == '-' || c == '+') && pos_ + 1 < size && text_[pos_ + 1] == 'I') return pos_ + 2;
  if (c == '-' || c == '+' || isDigit(c)) {
    std::size_t at = digitsFrom(pos_ + 1);
    if (at < size && text_[at] == '.') at = digitsFrom(at + 1);
    if (at < size && (text_[at] == 'e' || text_[at] == 'E')) {
      ++at;
      if (at < size && (text_[at] == '+' || text_[at] == '-')) ++at;
      at = digitsFrom(at);
    }
    return at;
  }
  if (c == 't') return word("true");
  if (c == 'f') return word("false");
  if (c == 'n') return word("null");
  if (c == '/') return std::min(pos_ + 2, size);
  return pos_ + 1;
}

// Records the token at pos_ as dropped by the object being read, and moves
// past it.
void Scanner::dropToken() {
  DroppedToken token{pos_, peek() == '"', std::string()};
  const std::size_t end = tokenEnd();
  if (token.string) {
    const bool escaped = std::memchr(text_.data() + pos_, '\\', end - pos_) != nullptr;
    token.text = decodeKey(pos_, end, escaped);
  } else {
    token.text = text_.substr(pos_, end - pos_);
  }
  pos_ = end;
  objects_[stack_.back().site].dropped.push_back(std::move(token));
}

std::string Scanner::decodeKey(std::size_t begin, std::size_t end, bool escaped) {
  // Without escapes the reader keeps the bytes between the quotes as they are.
  if (!escaped) return text_.substr(begin + 1, end - begin - 2);
  if (!reader_) reader_.reset(Json::CharReaderBuilder().newCharReader());
  Json::Value key;
  std::string errors;
  if (reader_->parse(text_.data() + begin, text_.data() + end, &key, &errors) &&
      key.isString()) {
    return key.asString();
  }
  return text_.substr(begin + 1, end - begin - 2);
}

// Reads `"key" :` and records the member, leaving pos_ at its value.
bool Scanner::readKey() {
  skipSpaceAndComments();
  if (atEnd() || peek() != '"') return false;
  const std::size_t keyOffset = pos_;
  bool escaped = false;
  if (!skipString(&escaped)) return false;
  std::string key = decodeKey(keyOffset, pos_, escaped);
  skipSpaceAndComments();
  if (atEnd() || peek() != ':') return false;
  ++pos_;
  skipSpaceAndComments();
  objects_[stack_.back().site].members.push_back(MemberSite{std::move(key), keyOffset, pos_});
  return true;
}

std::vector<ObjectSite> Scanner::run() {
  skipSpaceAndComments();
  for (;;) {
    // pos_ is at the start of a value.
    if (atEnd()) break;
    const bool parentNormalizes = stack_.empty() || stack_.back().normalizes;
    const bool parentIsArray = !stack_.empty() && !stack_.back().object;
    bool valueDone = false;
    if (peek() == '{') {
      // The root object is lower-cased; below it, every object reached
      // through members and the elements of member arrays.
      stack_.push_back(Frame{true, objects_.size(), parentNormalizes});
      objects_.push_back(ObjectSite{pos_, parentNormalizes, {}, ObjectSite::kNoComma, {}});
      ++pos_;
      skipSpaceAndComments();
      if (!atEnd() && peek() == '}') {
        ++pos_;
        stack_.pop_back();
        valueDone = true;
      } else if (!readKey()) {
        break;
      }
    } else if (peek() == '[') {
      stack_.push_back(Frame{false, 0, parentNormalizes && !parentIsArray && !stack_.empty()});
      ++pos_;
      skipSpaceAndComments();
      if (!atEnd() && peek() == ']') {
        ++pos_;
        stack_.pop_back();
        valueDone = true;
      }
    } else if (peek() == '"') {
      if (!skipString()) break;
      valueDone = true;
    } else {
      if (!skipScalar()) break;
      valueDone = true;
    }
    // After a complete value: a comma leads to the next member or element,
    // a closing bracket completes the enclosing value too. In an object the
    // reader takes any token after a comment for the comma, and a "}" after
    // the comma when the last key is "".
    bool failed = false;
    while (valueDone) {
      if (stack_.empty()) return std::move(objects_);
      const bool comment = skipSpaceAndComments();
      if (atEnd()) {
        failed = true;
        break;
      }
      const char c = peek();
      const bool object = stack_.back().object;
      if ((c == '}' && object) || (c == ']' && !object)) {
        ++pos_;
        stack_.pop_back();
        continue;
      }
      if (c != ',' && !(object && comment)) {
        failed = true;
        break;
      }
      const std::size_t separator = pos_;
      if (c == ',') {
        ++pos_;
      } else {
        dropToken();
      }
      skipSpaceAndComments();
      if (object) {
        ObjectSite& site = objects_[stack_.back().site];
        if (!atEnd() && peek() == '}' && site.members.back().key.empty()) {
          if (c == ',') site.trailingComma = separator;
          ++pos_;
          stack_.pop_back();
          continue;
        }
        if (!readKey()) failed = true;
        skipSpaceAndComments();
      }
      break;
    }
    if (failed) break;
  }
  return std::move(objects_);
}

}  // namespace

std::vector<ObjectSite> scanObjects(const std::string& text) { return Scanner(text).run(); }

}  // namespace thicket::check
