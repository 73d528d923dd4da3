#include "game/document.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <numeric>

#include <json/reader.h>
#include <json/value.h>

#include "game/game_file.h"
#include "game/normalize.h"

namespace thicket {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Texts are placed by 32-bit positions, the decoded ones past the text.
constexpr std::size_t kMaxText = std::size_t{1} << 28;

}  // namespace

// What reading and converting share: values added in text order, texts
// kept in the text or decoded past it, and an object's members placed once
// it is whole.
class Document::Converter {
 public:
  // A text by its place: in the text read, or past its end in decoded_.
  struct Text {
    std::uint32_t at;
    std::uint32_t size;
  };
  struct PendingMember {
    Text written;
    Text key;  // lower-cased where the object's keys are
    std::uint32_t keyStart;
    std::uint32_t value;
  };

  explicit Converter(Document& document) : document_(document) {}

  // Adds the value of a JsonCpp document, and all it holds; lowers tells
  // whether loading lower-cases an object's keys here, inArray whether the
  // value is an element of an array.
  void convert(const Json::Value& value, bool lowers, bool inArray) {
    const std::uint32_t start = static_cast<std::uint32_t>(value.getOffsetStart());
    if (value.isObject()) {
      const std::uint32_t index = add(kObject, start);
      const std::size_t firstPending = pending_.size();
      for (auto it = value.begin(); it != value.end(); ++it) {
        const char* end = nullptr;
        const char* begin = it.memberName(&end);
        PendingMember member{};
        member.written = decode(std::string_view(begin, static_cast<std::size_t>(end - begin)));
        member.key = lowers ? lowered(member.written) : member.written;
        member.keyStart = static_cast<std::uint32_t>(it->getOffsetStart());
        member.value = static_cast<std::uint32_t>(document_.values_.size());
        pending_.push_back(member);
        convert(*it, lowers, false);
      }
      placeMembers(index, firstPending, lowers);
      close(index);
    } else if (value.isArray()) {
      const std::uint32_t index = add(kArray, start);
      for (const Json::Value& element : value) convert(element, lowers && !inArray, true);
      document_.values_[index].count = value.size();
      close(index);
    } else if (value.isString()) {
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      setText(add(kString, start),
              decode(std::string_view(begin, static_cast<std::size_t>(end - begin))));
    } else if (value.isNull()) {
      add(kNull, start);
    } else {
      const std::uint32_t index = add(value.isBool() ? kBoolean : kNumber, start);
      setText(index, decode(value.asString()));
    }
  }

 protected:
  std::uint32_t decodedPosition() const {
    return static_cast<std::uint32_t>(document_.text_.size() + document_.decoded_.size());
  }
  std::string_view textOf(Text text) const { return document_.textAt(text.at, text.size); }

  // Keeps text past the text read.
  Text decode(std::string_view text) {
    const Text made{decodedPosition(), static_cast<std::uint32_t>(text.size())};
    document_.decoded_.append(text.data(), text.size());
    return made;
  }

  // written lower-cased: the same text when it has no capital, else a copy.
  Text lowered(Text written) {
    const std::string_view text = textOf(written);
    if (std::none_of(text.begin(), text.end(), isUpper)) return written;
    const Text made{decodedPosition(), written.size};
    // The written key may stand in decoded_, which grows: it is read again
    // after.
    std::string& decoded = document_.decoded_;
    const std::size_t first = decoded.size();
    decoded.resize(first + written.size);
    const std::string_view source = textOf(written);
    std::transform(source.begin(), source.end(),
                   decoded.begin() + static_cast<std::ptrdiff_t>(first), lowercaseByte);
    return made;
  }

  std::uint32_t add(Kind kind, std::uint32_t start) {
    Value value{};
    value.start = start;
    value.kind = kind;
    value.extent = 1;
    document_.values_.push_back(value);
    return static_cast<std::uint32_t>(document_.values_.size() - 1);
  }

  void setText(std::uint32_t index, Text text) {
    document_.values_[index].first = text.at;
    document_.values_[index].textSize = text.size;
  }

  void close(std::uint32_t index) {
    document_.values_[index].extent =
        static_cast<std::uint32_t>(document_.values_.size()) - index;
  }

  // Moves the object's members from pending_ to the document: all as
  // written, in file order, and those that loading leaves in the order of
  // their keys. Of one key written twice the later value stays, as JsonCpp
  // keeps it; of keys alike once lower-cased, the one that key lower-casing
  // keeps (game/normalize.h): the last in byte order of those written with
  // a capital, else the one written in lower case.
  void placeMembers(std::uint32_t object, std::size_t firstPending, bool lowers) {
    const auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(firstPending);
    const std::uint32_t count = static_cast<std::uint32_t>(pending_.end() - begin);
    Value& value = document_.values_[object];
    value.textSize = static_cast<std::uint32_t>(document_.written_.size());
    value.first = static_cast<std::uint32_t>(document_.members_.size());
    for (auto it = begin; it != pending_.end(); ++it) {
      document_.written_.push_back(StoredWritten{it->written.at, it->written.size, it->keyStart,
                                                 it->value});
    }
    if (!lowers) document_.keptKeys_.push_back(object);
    const auto keyLess = [this](const PendingMember& a, const PendingMember& b) {
      return textOf(a.key) < textOf(b.key);
    };
    const auto place = [this](const PendingMember& kept) {
      document_.members_.push_back(StoredMember{kept.key.at, kept.key.size, kept.value});
    };
    if (std::adjacent_find(begin, pending_.end(), [&](const PendingMember& a,
                                                      const PendingMember& b) {
          return !keyLess(a, b);
        }) == pending_.end()) {
      std::for_each(begin, pending_.end(), place);
    } else {
      std::stable_sort(begin, pending_.end(), [&](const PendingMember& a, const PendingMember& b) {
        const std::string_view keyA = textOf(a.key);
        const std::string_view keyB = textOf(b.key);
        return keyA != keyB ? keyA < keyB : textOf(a.written) < textOf(b.written);
      });
      for (auto it = begin; it != pending_.end();) {
        const std::string_view key = textOf(it->key);
        auto kept = pending_.end();
        auto last = it;
        for (; last != pending_.end() && textOf(last->key) == key; ++last) {
          const bool later = last + 1 == pending_.end() ||
                             textOf((last + 1)->written) != textOf(last->written);
          // The last of each key as written; a capital wins over none.
          if (later && (kept == pending_.end() || textOf(last->written) != key)) kept = last;
        }
        place(*kept);
        it = last;
      }
    }
    const std::uint32_t placed =
        static_cast<std::uint32_t>(document_.members_.size()) - document_.values_[object].first;
    document_.values_[object].count = placed;
    if (placed != count) document_.writtenCounts_[object] = count;
    pending_.resize(firstPending);
  }

  Document& document_;
  std::vector<PendingMember> pending_;  // members of the objects being read
};

// Reads the text by recursive descent as JsonCpp's reader reads it, giving
// up where it is unsure.
class Document::Reader : public Converter {
 public:
  Reader(Document& document, std::string_view text)
      : Converter(document), at_(text.data()), end_(text.data() + text.size()) {}

  // The top-level object; what follows it is not read.
  bool document() {
    if (!skipComments() || at_ == end_ || *at_ != '{') return false;
    return value(0, true, false);
  }

 private:
  void skipBlanks() {
    while (at_ != end_ && isBlank(*at_)) ++at_;
  }

  // Skips blanks and comments where JsonCpp reads a token skipping comments:
  // before a value, after one in an array, and before a key. False at a "/"
  // that opens no comment, or a block comment with no end.
  bool skipComments() {
    for (;;) {
      skipBlanks();
      if (at_ == end_ || *at_ != '/') return true;
      if (!comment()) return false;
    }
  }

  // Skips the comment at at_, a "/". False, past what JsonCpp's reader
  // passes then, when it opens none or has no end.
  bool comment() {
    if (end_ - at_ < 2) {
      ++at_;
      return false;
    }
    if (at_[1] == '/') {
      at_ += 2;
      while (at_ != end_ && *at_ != '\n' && *at_ != '\r') ++at_;
      return true;
    }
    if (at_[1] == '*') {
      const std::string_view rest(at_ + 2, static_cast<std::size_t>(end_ - at_ - 2));
      const std::size_t close = rest.find("*/");
      if (close == std::string_view::npos) {
        at_ = end_;
        return false;
      }
      at_ = rest.data() + close + 2;
      return true;
    }
    at_ += 2;
    return false;
  }

  std::uint32_t position(const char* p) const {
    return static_cast<std::uint32_t>(p - document_.text_.data());
  }

  // Reads the value at at_, which is no blank. lowers and inArray as
  // Converter::convert takes them.
  bool value(int depth, bool lowers, bool inArray) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return object(depth + 1, lowers);
      case '[':
        return array(depth + 1, lowers && !inArray);
      case '"': {
        const std::uint32_t index = add(kString, position(at_));
        Text text;
        if (!string(&text)) return false;
        setText(index, text);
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
    const std::uint32_t start = position(at_);
    setText(add(kind, start), Text{start, kind == kNull ? 0 : static_cast<std::uint32_t>(word.size())});
    at_ += word.size();
    return true;
  }

  const char* digitsFrom(const char* p) const {
    while (p != end_ && isDigit(*p)) ++p;
    return p;
  }

  // The end of the number token at p as JsonCpp's reader takes it: a sign
  // or a digit, digits, a point and digits, an exponent with its sign and
  // digits, each part however short.
  const char* numberEnd(const char* p) const {
    p = digitsFrom(p + 1);
    if (p != end_ && *p == '.') p = digitsFrom(p + 1);
    if (p != end_ && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != end_ && (*p == '+' || *p == '-')) ++p;
      p = digitsFrom(p);
    }
    return p;
  }

  bool number() {
    const char c = *at_;
    if (c != '-' && c != '+' && !isDigit(c)) return false;
    // A sign before "I" is an infinity, which game files may not hold.
    if ((c == '-' || c == '+') && at_ + 1 != end_ && at_[1] == 'I') return false;
    const char* begin = at_;
    at_ = numberEnd(at_);
    const std::string_view token(begin, static_cast<std::size_t>(at_ - begin));
    const std::uint32_t index = add(kNumber, position(begin));
    // An integer of up to 18 digits, with no leading zero, is an int64 to
    // JsonCpp, whose text of it is the token itself, but for "-0". Any other
    // number gets JsonCpp's text.
    const std::string_view digits = token.substr(token[0] == '-' ? 1 : 0);
    const bool plain = !digits.empty() && digits.size() <= 18 &&
                       std::all_of(digits.begin(), digits.end(), isDigit) &&
                       (digits[0] != '0' || digits.size() == 1) && token != "-0";
    if (plain) {
      setText(index, Text{position(begin), static_cast<std::uint32_t>(token.size())});
      return true;
    }
    Json::Value number;
    if (!askLibrary(token, &number) || !number.isNumeric()) return false;
    setText(index, decode(number.asString()));
    return true;
  }

  // JsonCpp's reading of one token alone.
  bool askLibrary(std::string_view token, Json::Value* value) {
    if (tokenReader_ == nullptr) tokenReader_ = newGameReader();
    std::string errors;
    return tokenReader_->parse(token.data(), token.data() + token.size(), value, &errors);
  }

  // Reads the string at at_ into *text. It stays where it stands in the
  // text when it has no escape; else it is decoded into decoded_, by
  // JsonCpp when it holds a control byte or an escape read in a way of its
  // own.
  bool string(Text* text) {
    const char* begin = ++at_;
    bool escaped = false;
    bool unsure = false;
    while (at_ != end_ && *at_ != '"') {
      const unsigned char c = static_cast<unsigned char>(*at_);
      if (c == '\\') {
        escaped = true;
        ++at_;
        if (at_ == end_) break;
      } else if (c < 0x20) {
        unsure = true;
      }
      ++at_;
    }
    if (at_ == end_) return false;
    ++at_;
    const std::string_view body(begin, static_cast<std::size_t>(at_ - 1 - begin));
    if (!escaped && !unsure) {
      *text = Text{position(begin), static_cast<std::uint32_t>(body.size())};
      return true;
    }
    if (!unsure && decodeEscapes(body, text)) return true;
    Json::Value value;
    if (!askLibrary(std::string_view(begin - 1, body.size() + 2), &value) || !value.isString()) {
      return false;
    }
    const char* stringBegin = nullptr;
    const char* stringEnd = nullptr;
    value.getString(&stringBegin, &stringEnd);
    *text = decode(std::string_view(stringBegin, static_cast<std::size_t>(stringEnd - stringBegin)));
    return true;
  }

  // Decodes body, a string's bytes between its quotes, into decoded_. False,
  // with decoded_ as it was, at an escape that JsonCpp reads in a way of its
  // own or refuses: NUL and surrogates, an unknown letter, too few digits.
  bool decodeEscapes(std::string_view body, Text* text) {
    std::string& decoded = document_.decoded_;
    const std::size_t first = decoded.size();
    const std::uint32_t at = decodedPosition();
    for (std::size_t i = 0; i < body.size(); ++i) {
      const char c = body[i];
      if (c != '\\') {
        decoded += c;
        continue;
      }
      switch (body[++i]) {
        case '"': decoded += '"'; break;
        case '\\': decoded += '\\'; break;
        case '/': decoded += '/'; break;
        case 'b': decoded += '\b'; break;
        case 'f': decoded += '\f'; break;
        case 'n': decoded += '\n'; break;
        case 'r': decoded += '\r'; break;
        case 't': decoded += '\t'; break;
        case 'u':
          if (unicode(body.substr(i + 1))) {
            i += 4;
            break;
          }
          [[fallthrough]];
        default:
          decoded.resize(first);
          return false;
      }
    }
    *text = Text{at, static_cast<std::uint32_t>(decoded.size() - first)};
    return true;
  }

  // The four hex digits that begin digits, as UTF-8. NUL and surrogates are
  // left to JsonCpp.
  bool unicode(std::string_view digits) {
    if (digits.size() < 4) return false;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexDigit(digits[static_cast<std::size_t>(i)]);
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

  bool array(int depth, bool lowers) {
    if (depth > kMaxDepth) return false;
    const std::uint32_t index = add(kArray, position(at_));
    ++at_;
    std::uint32_t count = 0;
    // JsonCpp takes an array for empty only when "]" follows the blanks.
    skipBlanks();
    if (at_ != end_ && *at_ == ']') {
      ++at_;
    } else {
      for (;;) {
        if (!skipComments() || !value(depth, lowers, true)) return false;
        ++count;
        if (!skipComments() || at_ == end_) return false;
        const char c = *at_++;
        if (c == ']') break;
        if (c != ',') return false;
      }
    }
    document_.values_[index].count = count;
    close(index);
    return true;
  }

  // Skips the token at at_ that JsonCpp's reader takes for the comma after
  // a comment: a string, a number however formed, a literal, a "/" with the
  // byte after it, or one byte.
  void dropToken() {
    const char c = *at_;
    const auto word = [&](std::string_view literal) {
      const bool whole = static_cast<std::size_t>(end_ - at_) >= literal.size() &&
                         std::string_view(at_, literal.size()) == literal;
      at_ += whole ? literal.size() : 1;
    };
    if (c == '"') {
      ++at_;
      while (at_ != end_ && *at_ != '"') at_ += *at_ == '\\' && at_ + 1 != end_ ? 2 : 1;
      if (at_ != end_) ++at_;
    } else if ((c == '-' || c == '+') && at_ + 1 != end_ && at_[1] == 'I') {
      at_ += 2;
    } else if (c == '-' || c == '+' || isDigit(c)) {
      at_ = numberEnd(at_);
    } else if (c == 't') {
      word("true");
    } else if (c == 'f') {
      word("false");
    } else if (c == 'n') {
      word("null");
    } else {
      ++at_;
    }
  }

  bool object(int depth, bool lowers) {
    if (depth > kMaxDepth) return false;
    const std::uint32_t index = add(kObject, position(at_));
    const std::size_t firstPending = pending_.size();
    ++at_;
    // A "}" closes the object where a key may stand after a comma too, when
    // the last key is "".
    bool lastKeyEmpty = true;
    if (!skipComments()) return false;
    for (;;) {
      if (at_ == end_) return false;
      if (*at_ == '}' && lastKeyEmpty) {
        ++at_;
        break;
      }
      if (*at_ != '"') return false;
      PendingMember member{};
      member.keyStart = position(at_);
      if (!string(&member.written)) return false;
      member.key = lowers ? lowered(member.written) : member.written;
      lastKeyEmpty = member.written.size == 0;
      // JsonCpp reads no comment between a key and its colon.
      skipBlanks();
      if (at_ == end_ || *at_ != ':') return false;
      ++at_;
      member.value = static_cast<std::uint32_t>(document_.values_.size());
      pending_.push_back(member);
      if (!skipComments() || !value(depth, lowers, false)) return false;
      skipBlanks();
      if (at_ == end_) return false;
      if (*at_ == '}') {
        ++at_;
        break;
      }
      if (*at_ == ',') {
        ++at_;
      } else if (*at_ == '/') {
        // After a comment JsonCpp takes the next token that is no comment
        // for the comma, whatever it is, and a "}" for the end; a "/" that
        // opens no comment there is that token.
        if (!comment()) return false;
        bool closed = false;
        for (;;) {
          skipBlanks();
          if (at_ != end_ && *at_ == '/') {
            if (comment()) continue;
            break;
          }
          if (at_ != end_ && *at_ == '}') {
            ++at_;
            closed = true;
          } else if (at_ != end_) {
            dropToken();
          }
          break;
        }
        if (closed) break;
      } else {
        return false;
      }
      if (!skipComments()) return false;
    }
    placeMembers(index, firstPending, lowers);
    close(index);
    return true;
  }

  const char* at_;
  const char* const end_;
  std::unique_ptr<Json::CharReader> tokenReader_;
};

Document::Document() { clear(); }

bool Document::read(std::string_view text) {
  clear();
  if (text.size() >= kMaxText) return false;
  try {
    text_ = text;
    // About two bytes of text or more go to a value, with what divides it
    // from the next, and five to a member: the arrays are made once, and
    // room beyond what is used is never touched.
    values_.reserve(text.size() / 2 + 2);
    members_.reserve(text.size() / 5 + 1);
    written_.reserve(text.size() / 5 + 1);
    if (Reader(*this, text).document()) {
      std::sort(keptKeys_.begin(), keptKeys_.end());
      return true;
    }
  } catch (const std::exception&) {
    // Out of memory, or JsonCpp's reader failing on a token: loading
    // through JsonCpp tells what it makes of the text.
  }
  clear();
  return false;
}

void Document::convert(const Json::Value& value, std::string_view text) {
  clear();
  text_ = text;
  Converter(*this).convert(value, true, false);
  std::sort(keptKeys_.begin(), keptKeys_.end());
}

void Document::clear() {
  text_ = std::string_view();
  std::string().swap(decoded_);
  std::vector<StoredMember>().swap(members_);
  std::vector<StoredWritten>().swap(written_);
  std::vector<Value>().swap(values_);
  std::unordered_map<std::uint32_t, std::uint32_t>().swap(writtenCounts_);
  std::vector<std::uint32_t>().swap(keptKeys_);
  values_.push_back(Value{0, kNull, 0, 1, 0, 0});
}

std::uint32_t Document::writtenCount(Ref object) const {
  const auto it = writtenCounts_.find(static_cast<std::uint32_t>(object - values_.data()));
  return it != writtenCounts_.end() ? it->second : object->count;
}

bool Document::lowersKeys(Ref object) const {
  return !std::binary_search(keptKeys_.begin(), keptKeys_.end(),
                             static_cast<std::uint32_t>(object - values_.data()));
}

Document::Ref Document::find(Ref object, std::string_view key) const {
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

std::string Document::dump() const {
  std::string out;
  const auto bytes = [&out](std::string_view text) {
    out += std::to_string(text.size()) + ":";
    out.append(text.data(), text.size());
  };
  // An explicit stack: nesting may be as deep as the game reader allows.
  struct Pending {
    Ref value;
    std::string_view key;
    bool member;
  };
  std::vector<Pending> pending{{root(), {}, false}};
  std::vector<Pending> inner;
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    const Ref value = next.value;
    if (next.member) bytes(next.key);
    out += " " + std::to_string(value->kind) + "@" + std::to_string(value->start) + " ";
    inner.clear();
    if (isObject(value)) {
      out += lowersKeys(value) ? "lower " : "kept ";
      for (const Member member : members(value)) inner.push_back({member.value, member.key, true});
    } else if (isArray(value)) {
      for (const Ref element : elements(value)) inner.push_back({element, {}, false});
    } else {
      bytes(text(value));
    }
    if (isObject(value) || isArray(value)) out += std::to_string(value->count);
    out += "\n";
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
  }
  return out;
}

std::size_t Document::memoryBytes() const {
  return values_.size() * sizeof(Value) + members_.size() * sizeof(StoredMember) +
         written_.size() * sizeof(StoredWritten) + decoded_.size();
}

}  // namespace thicket
