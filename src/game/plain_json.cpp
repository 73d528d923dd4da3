#include "game/plain_json.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <json/reader.h>
#include <json/value.h>

#include "game/game_file.h"
#include "game/normalize.h"

namespace thicket {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Texts are placed by 32-bit positions, the decoded ones past the text.
constexpr std::size_t kMaxText = std::size_t{1} << 28;

}  // namespace

// Reads the text by recursive descent, giving up at the first byte that is
// not plain JSON.
class PlainDocument::Reader {
 public:
  // A text by its place: in the text read, or past its end in decoded_.
  struct Text {
    std::uint32_t at;
    std::uint32_t size;
  };
  struct PendingMember {
    Text written;
    Text key;  // lower-cased
    std::uint32_t value;
  };

  Reader(PlainDocument& document, std::string_view text)
      : document_(document), at_(text.data()), end_(text.data() + text.size()) {}

  bool document() {
    if (!skipComments() || at_ == end_ || *at_ != '{' || !value(0)) return false;
    return skipComments() && at_ == end_;
  }

 private:
  void skipBlanks() {
    while (at_ != end_ && isBlank(*at_)) ++at_;
  }

  // Skips blanks and comments where JsonCpp reads a token skipping comments:
  // before a value, after one, and before a key. False at a "/" that opens
  // no comment, or a block comment with no end.
  bool skipComments() {
    for (;;) {
      skipBlanks();
      if (at_ == end_ || *at_ != '/') return true;
      if (end_ - at_ < 2) return false;
      if (at_[1] == '/') {
        at_ += 2;
        while (at_ != end_ && *at_ != '\n' && *at_ != '\r') ++at_;
      } else if (at_[1] == '*') {
        const std::string_view rest(at_ + 2, static_cast<std::size_t>(end_ - at_ - 2));
        const std::size_t close = rest.find("*/");
        if (close == std::string_view::npos) return false;
        at_ = rest.data() + close + 2;
      } else {
        return false;
      }
    }
  }

  std::uint32_t position(const char* p) const {
    return static_cast<std::uint32_t>(p - document_.text_.data());
  }
  std::uint32_t decodedPosition() const {
    return static_cast<std::uint32_t>(document_.text_.size() + document_.decoded_.size());
  }

  std::uint32_t add(Kind kind) {
    Value value{};
    value.start = position(at_);
    value.kind = kind;
    value.extent = 1;
    document_.values_.push_back(value);
    return static_cast<std::uint32_t>(document_.values_.size() - 1);
  }

  // Reads the value at at_, which is no blank.
  bool value(int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"': {
        const std::uint32_t index = add(kString);
        Text text;
        if (!string(&text)) return false;
        document_.values_[index].first = text.at;
        document_.values_[index].textSize = text.size;
        return true;
      }
      case 't':
        return literal("true", kBoolean);
      case 'f':
        return literal("false", kBoolean);
      case 'n':
        return literal("null", kNull);
      default:
        return number();
    }
  }

  // true and false are their own text; null's is empty.
  bool literal(std::string_view word, Kind kind) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::string_view(at_, word.size()) != word) {
      return false;
    }
    Value& value = document_.values_[add(kind)];
    value.first = value.start;
    value.textSize = kind == kNull ? 0 : static_cast<std::uint32_t>(word.size());
    at_ += word.size();
    return true;
  }

  bool number() {
    const char* begin = at_;
    if (at_ != end_ && *at_ == '-') ++at_;
    const char* digits = at_;
    if (at_ == end_ || !isDigit(*at_)) return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    const std::size_t integerDigits = static_cast<std::size_t>(at_ - digits);
    bool integer = true;
    if (at_ != end_ && *at_ == '.') {
      integer = false;
      if (!digitsAfter()) return false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      integer = false;
      if (at_ + 1 != end_ && (at_[1] == '+' || at_[1] == '-')) ++at_;
      if (!digitsAfter()) return false;
    }
    const std::string_view token(begin, static_cast<std::size_t>(at_ - begin));
    Value value{};
    value.start = position(begin);
    value.kind = kNumber;
    value.extent = 1;
    // An integer of up to 18 digits is an int64 to JsonCpp, whose text of it
    // is the token itself, but for "-0". Any other number gets JsonCpp's text.
    if (integer && integerDigits <= 18 && token != "-0") {
      value.first = value.start;
      value.textSize = static_cast<std::uint32_t>(token.size());
    } else {
      std::string text;
      if (!libraryText(token, &text)) return false;
      value.first = decodedPosition();
      value.textSize = static_cast<std::uint32_t>(text.size());
      document_.decoded_ += text;
    }
    document_.values_.push_back(value);
    return true;
  }

  // Skips the byte at at_ and then one digit or more.
  bool digitsAfter() {
    ++at_;
    if (at_ == end_ || !isDigit(*at_)) return false;
    while (at_ != end_ && isDigit(*at_)) ++at_;
    return true;
  }

  // JsonCpp's text of a number token, read by the game reader.
  bool libraryText(std::string_view token, std::string* text) {
    if (numberReader_ == nullptr) numberReader_ = newGameReader();
    Json::Value number;
    std::string errors;
    if (!numberReader_->parse(token.data(), token.data() + token.size(), &number, &errors) ||
        !number.isNumeric()) {
      return false;
    }
    *text = number.asString();
    return true;
  }

  // Reads the string at at_ into *text. It stays where it stands in the
  // text when it has no escape; else it is decoded into decoded_.
  bool string(Text* text) {
    const char* begin = ++at_;
    while (at_ != end_) {
      const char c = *at_;
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) break;
      ++at_;
    }
    if (at_ == end_) return false;
    if (*at_ == '"') {
      *text = Text{position(begin), static_cast<std::uint32_t>(at_ - begin)};
      ++at_;
      return true;
    }
    std::string& decoded = document_.decoded_;
    const std::uint32_t at = decodedPosition();
    const std::size_t first = decoded.size();
    decoded.append(begin, at_);
    for (;;) {
      if (at_ == end_) return false;
      const char c = *at_++;
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        decoded += c;
        continue;
      }
      if (at_ == end_) return false;
      switch (*at_++) {
        case '"': decoded += '"'; break;
        case '\\': decoded += '\\'; break;
        case '/': decoded += '/'; break;
        case 'b': decoded += '\b'; break;
        case 'f': decoded += '\f'; break;
        case 'n': decoded += '\n'; break;
        case 'r': decoded += '\r'; break;
        case 't': decoded += '\t'; break;
        case 'u':
          if (!unicode()) return false;
          break;
        default:
          return false;
      }
    }
    *text = Text{at, static_cast<std::uint32_t>(decoded.size() - first)};
    return true;
  }

  // Reads the key at at_ as written into *written, and lower-cased into
  // *key: the same text when it has no capital, else a copy in decoded_.
  bool key(Text* written, Text* key) {
    if (!string(written)) return false;
    const std::string_view text = document_.textAt(written->at, written->size);
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      *key = *written;
      return true;
    }
    *key = Text{decodedPosition(), written->size};
    // The written key may stand in decoded_, which grows: it is read again
    // after.
    std::string& decoded = document_.decoded_;
    const std::size_t first = decoded.size();
    decoded.resize(first + written->size);
    const std::string_view source = document_.textAt(written->at, written->size);
    std::transform(source.begin(), source.end(), decoded.begin() + static_cast<std::ptrdiff_t>(first),
                   lowercaseByte);
    return true;
  }

  // The four hex digits after "\u", as UTF-8. NUL and surrogates, which
  // JsonCpp reads in ways of its own, are left to it.
  bool unicode() {
    if (end_ - at_ < 4) return false;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexDigit(*at_++);
      if (digit < 0) return false;
      code = code * 16 + static_cast<unsigned>(digit);
    }
    if (code == 0 || (code >= 0xd800 && code <= 0xdfff)) return false;
    std::string& decoded = document_.decoded_;
    if (code < 0x80) {
      decoded += static_cast<char>(code);
    } else if (code < 0x800) {
      decoded += static_cast<char>(0xc0 | (code >> 6));
      decoded += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      decoded += static_cast<char>(0xe0 | (code >> 12));
      decoded += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      decoded += static_cast<char>(0x80 | (code & 0x3f));
    }
    return true;
  }

  bool array(int depth) {
    if (depth > kMaxDepth) return false;
    const std::uint32_t index = add(kArray);
    ++at_;
    // JsonCpp takes an array for empty only when "]" follows the blanks.
    skipBlanks();
    if (at_ != end_ && *at_ == ']') {
      ++at_;
    } else {
      for (;;) {
        if (!skipComments() || !value(depth) || !skipComments() || at_ == end_) return false;
        const char c = *at_++;
        if (c == ']') break;
        if (c != ',') return false;
      }
    }
    document_.values_[index].extent =
        static_cast<std::uint32_t>(document_.values_.size()) - index;
    return true;
  }

  bool object(int depth) {
    if (depth > kMaxDepth) return false;
    const std::uint32_t index = add(kObject);
    const std::size_t firstPending = pending_.size();
    ++at_;
    if (!skipComments()) return false;
    if (at_ != end_ && *at_ == '}') {
      ++at_;
    } else {
      for (;;) {
        if (at_ == end_ || *at_ != '"') return false;
        PendingMember member{};
        if (!key(&member.written, &member.key)) return false;
        // JsonCpp reads no comment between a key and its colon.
        skipBlanks();
        if (at_ == end_ || *at_ != ':') return false;
        ++at_;
        member.value = static_cast<std::uint32_t>(document_.values_.size());
        pending_.push_back(member);
        if (!skipComments() || !value(depth) || !skipComments() || at_ == end_) return false;
        const char c = *at_++;
        if (c == '}') break;
        if (c != ',' || !skipComments()) return false;
      }
    }
    if (!placeMembers(index, firstPending)) return false;
    document_.values_[index].extent =
        static_cast<std::uint32_t>(document_.values_.size()) - index;
    return true;
  }

  // Moves the object's members from pending_ to the document in the order of
  // their lower-cased keys. Of keys alike once lower-cased only the one that
  // key lower-casing keeps stays; false when two are alike as written.
  bool placeMembers(std::uint32_t object, std::size_t firstPending) {
    const auto textOf = [this](Text text) { return document_.textAt(text.at, text.size); };
    const auto keyLess = [&](const PendingMember& a, const PendingMember& b) {
      return textOf(a.key) < textOf(b.key);
    };
    const auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(firstPending);
    if (!std::is_sorted(begin, pending_.end(), keyLess)) {
      std::sort(begin, pending_.end(), keyLess);
    }
    Value& value = document_.values_[object];
    value.first = static_cast<std::uint32_t>(document_.members_.size());
    for (auto it = begin; it != pending_.end();) {
      auto last = it + 1;
      while (last != pending_.end() && !keyLess(*it, *last)) ++last;
      auto kept = it;
      if (last - it > 1) {
        // Keys alike once lower-cased: normalizeKeys tells which stays, on
        // an object of these keys alone.
        Json::Value alike(Json::objectValue);
        for (auto a = it; a != last; ++a) {
          const std::string_view written = textOf(a->written);
          const Json::Value* held = alike.find(written.data(), written.data() + written.size());
          if (held != nullptr) return false;
          alike[std::string(written)] = static_cast<Json::UInt>(a - it);
        }
        normalizeKeys(alike);
        const std::string_view key = textOf(it->key);
        kept = it + alike[std::string(key)].asUInt();
      }
      document_.members_.push_back(StoredMember{kept->key.at, kept->key.size, kept->value});
      it = last;
    }
    value.count = static_cast<std::uint32_t>(document_.members_.size() - value.first);
    pending_.resize(firstPending);
    return true;
  }

  PlainDocument& document_;
  const char* at_;
  const char* const end_;
  std::vector<PendingMember> pending_;  // members of the objects being read
  std::unique_ptr<Json::CharReader> numberReader_;
};

PlainDocument::PlainDocument() { clear(); }

bool PlainDocument::read(std::string_view text) {
  clear();
  if (text.size() >= kMaxText) return false;
  try {
    text_ = text;
    // About two bytes of text or more go to a value, with what divides it
    // from the next, and five to a member: the arrays are made once, and
    // room beyond what is used is never touched.
    values_.reserve(text.size() / 2 + 2);
    members_.reserve(text.size() / 5 + 1);
    if (Reader(*this, text).document()) return true;
  } catch (const std::exception&) {
    // Out of memory, or JsonCpp's reader failing on a number: loading
    // through JsonCpp tells what it makes of the text.
  }
  clear();
  return false;
}

void PlainDocument::clear() {
  text_ = std::string_view();
  std::string().swap(decoded_);
  std::vector<StoredMember>().swap(members_);
  std::vector<Value>().swap(values_);
  values_.push_back(Value{0, kNull, 0, 1, 0, 0});
}

PlainDocument::Ref PlainDocument::find(Ref object, std::string_view key) const {
  std::uint32_t low = object->first;
  std::uint32_t high = object->first + object->count;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const std::string_view at = member(middle).key;
    if (at == key) return member(middle).value;
    if (at < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

}  // namespace thicket
