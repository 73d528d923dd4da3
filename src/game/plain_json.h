// A compact reading of plain JSON text, so that play can compile a game
// without building a Json::Value document: every value a few words in one
// array, an object's members sorted by their lower-cased keys. It reads only
// text that the game reader (game/game_file.h) reads the same way; anything
// else it leaves to it.
#ifndef GAME_PLAIN_JSON_H_
#define GAME_PLAIN_JSON_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/tree_shape.h"

namespace thicket {

// A document read from plain JSON text, read as JsonView (game/tree_shape.h)
// reads a loaded Json::Value document: keys lower-cased in every object,
// colliding ones as normalizeKeys (game/normalize.h) leaves them, members in
// JsonCpp's order of them, numbers and booleans as JsonCpp's text of them.
class PlainDocument {
 public:
  struct Value {
    std::uint32_t start;  // where the value stands in the text: its first byte
    std::uint32_t kind : 3;
    std::uint32_t count : 29;  // an object's members
    std::uint32_t extent;  // values it takes, itself and all it holds
    std::uint32_t first;  // objects: their first member; scalars: their text
    std::uint32_t textSize;
  };
  using Ref = const Value*;

  struct Member {
    std::string_view key;
    Ref value;
  };

  class MemberIterator {
   public:
    MemberIterator(const PlainDocument& document, std::uint32_t index)
        : document_(&document), index_(index) {}
    Member operator*() const { return document_->member(index_); }
    MemberIterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const MemberIterator& other) const { return index_ != other.index_; }

   private:
    const PlainDocument* document_;
    std::uint32_t index_;
  };

  class ElementIterator {
   public:
    explicit ElementIterator(Ref value) : value_(value) {}
    Ref operator*() const { return value_; }
    ElementIterator& operator++() {
      value_ += value_->extent;
      return *this;
    }
    bool operator==(const ElementIterator& other) const { return value_ == other.value_; }
    bool operator!=(const ElementIterator& other) const { return value_ != other.value_; }

   private:
    Ref value_;
  };

  PlainDocument();
  PlainDocument(const PlainDocument&) = delete;
  PlainDocument& operator=(const PlainDocument&) = delete;

  // Reads text, which must outlive the document. Returns false, leaving the
  // document empty, unless text is one JSON object (RFC 8259, with comments
  // where the game reader skips them) and blanks and comments, with no
  // control byte in a string, no "\u" escape of NUL or of a surrogate, no
  // number the game reader refuses, nesting at most kMaxDepth deep, and no
  // object with a key written twice; or when memory runs out.
  bool read(std::string_view text);
  // Frees what read made.
  void clear();

  // The top-level object once read.
  Ref root() const { return values_.data() + 1; }
  // A null value at offset 0 that stands for a missing member.
  Ref missing() const { return values_.data(); }

  static bool isObject(Ref value) { return value->kind == kObject; }
  static bool isArray(Ref value) { return value->kind == kArray; }
  static bool isNull(Ref value) { return value->kind == kNull; }
  static bool isString(Ref value) { return value->kind == kString; }
  static std::size_t size(Ref value) { return value->count; }
  static std::size_t start(Ref value) { return value->start; }
  // The text of a string, number or boolean, "" for null; buffer is unused.
  std::string_view text(Ref value, std::string* buffer) const {
    static_cast<void>(buffer);
    return textAt(value->first, value->textSize);
  }
  // The member of object under key, lower case, or null when there is none.
  Ref find(Ref object, std::string_view key) const;
  ViewRange<MemberIterator> members(Ref object) const {
    return {MemberIterator(*this, object->first),
            MemberIterator(*this, object->first + object->count)};
  }
  ViewRange<ElementIterator> elements(Ref array) const {
    return {ElementIterator(array + 1), ElementIterator(array + array->extent)};
  }

  // Deepest nesting read: well below the game reader's limit.
  static constexpr int kMaxDepth = 500;

 private:
  enum Kind : std::uint32_t { kNull, kBoolean, kNumber, kString, kArray, kObject };
  struct StoredMember {
    std::uint32_t key;
    std::uint32_t keySize;
    std::uint32_t value;
  };
  class Reader;

  Member member(std::uint32_t index) const {
    const StoredMember& member = members_[index];
    return Member{textAt(member.key, member.keySize), values_.data() + member.value};
  }
  // Texts stand in the text read, or past its end in decoded_.
  std::string_view textAt(std::uint32_t at, std::uint32_t size) const {
    return at < text_.size() ? text_.substr(at, size)
                             : std::string_view(decoded_.data() + (at - text_.size()), size);
  }

  std::string_view text_;
  std::string decoded_;  // keys and strings with escapes or capitals, numbers' texts
  std::vector<Value> values_;  // the missing value, then every value in text order
  std::vector<StoredMember> members_;  // each object's members side by side
};

}  // namespace thicket

#endif  // GAME_PLAIN_JSON_H_
