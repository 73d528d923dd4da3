#include "check/source_scan.h"

#include <cstring>
#include <memory>

#include <json/reader.h>

namespace thicket::check {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
  void skipSpaceAndComments();
  bool skipString(bool* escaped = nullptr);
  bool skipScalar();
  bool readKey();
  std::string decodeKey(std::size_t begin, std::size_t end, bool escaped);

  const std::string& text_;
  std::size_t pos_ = 0;
  std::vector<Frame> stack_;
  std::vector<ObjectSite> objects_;
  std::unique_ptr<Json::CharReader> reader_;
};

void Scanner::skipSpaceAndComments() {
  while (!atEnd()) {
    if (isSpace(peek())) {
      ++pos_;
    } else if (peek() == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
      const std::size_t close = text_.find("*/", pos_ + 2);
      pos_ = close == std::string::npos ? text_.size() : close + 2;
    } else if (peek() == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
      const std::size_t close = text_.find_first_of("\r\n", pos_ + 2);
      pos_ = close == std::string::npos ? text_.size() : close;
    } else {
      return;
    }
  }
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
      objects_.push_back(ObjectSite{pos_, parentNormalizes, {}});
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
    // a closing bracket completes the enclosing value too.
    bool failed = false;
    while (valueDone) {
      if (stack_.empty()) return std::move(objects_);
      skipSpaceAndComments();
      if (atEnd()) {
        failed = true;
        break;
      }
      const char c = peek();
      if (c == ',') {
        ++pos_;
        if (stack_.back().object && !readKey()) failed = true;
        skipSpaceAndComments();
        break;
      }
      if ((c == '}' && stack_.back().object) || (c == ']' && !stack_.back().object)) {
        ++pos_;
        stack_.pop_back();
        continue;
      }
      failed = true;
      break;
    }
    if (failed) break;
  }
  return std::move(objects_);
}

}  // namespace

std::vector<ObjectSite> scanObjects(const std::string& text) { return Scanner(text).run(); }

}  // namespace thicket::check
