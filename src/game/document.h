// The game file as every program holds it once read: one compact document,
// every value a few words in one array, with where it stands in the file.
// Each object keeps its members as written, in file order with their keys as
// spelt and repeated keys too, and the members that loading leaves, sorted by
// key, as matching reads them. Numbers and booleans read as JsonCpp's text
// of them. A text is read by the document's own reader where it reads it as
// JsonCpp does; the rest, or a token it is unsure of, is asked of JsonCpp
// (game/game_file.h), the reference for what a game file holds.
#ifndef GAME_DOCUMENT_H_
#define GAME_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/tree_shape.h"

namespace Json {
class Value;
}

namespace thicket {

class Document {
 public:
  struct Value {
    std::uint32_t start;  // where the value stands in the text: its first byte
    std::uint32_t kind : 3;
    std::uint32_t count : 29;  // an object's members as loading leaves them, an array's elements
    std::uint32_t extent;  // values it takes, itself and all it holds
    std::uint32_t first;  // objects: their first member; scalars: their text
    std::uint32_t textSize;  // objects: their first member as written
  };
  using Ref = const Value*;

  // A member as loading leaves it: key lower-cased where loading lower-cases
  // the object's keys.
  struct Member {
    std::string_view key;
    Ref value;
  };

  // A member as written: its key as spelt (escapes decoded) and where the
  // key's opening quote stands. Read through JsonCpp, a document knows no
  // key's place: it is the value's, and repeated keys are gone.
  struct WrittenMember {
    std::string_view key;
    std::size_t keyStart;
    Ref value;
  };

  class MemberIterator {
   public:
    MemberIterator(const Document& document, std::uint32_t index)
        : document_(&document), index_(index) {}
    Member operator*() const { return document_->member(index_); }
    MemberIterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const MemberIterator& other) const { return index_ != other.index_; }

   private:
    const Document* document_;
    std::uint32_t index_;
  };

  class WrittenIterator {
   public:
    WrittenIterator(const Document& document, std::uint32_t index)
        : document_(&document), index_(index) {}
    WrittenMember operator*() const { return document_->writtenMember(index_); }
    WrittenIterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const WrittenIterator& other) const { return index_ != other.index_; }

   private:
    const Document* document_;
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

  Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  // Reads text, which must outlive the document, as the game reader reads
  // it: comments where it skips them, and the tokens it takes for a comma;
  // text after the top-level object is ignored. Returns false, leaving the
  // document empty, unless the top-level value is an object read whole
  // within kMaxDepth levels, every string and number of it read as JsonCpp
  // reads them; or when memory runs out. The game reader then tells what it
  // makes of the text.
  bool read(std::string_view text);
  // Makes the document of value, the game reader's reading of text (an
  // object, or null), which must outlive the document: members as JsonCpp
  // keeps them, each key's place its value's.
  void convert(const Json::Value& value, std::string_view text);
  // Frees what read or convert made.
  void clear();

  // The top-level value once read: an object, or null after convert.
  Ref root() const { return values_.data() + (values_.size() > 1 ? 1 : 0); }
  // A null value at offset 0 that stands for a missing member.
  Ref missing() const { return values_.data(); }
  // The text read.
  std::string_view source() const { return text_; }

  static bool isObject(Ref value) { return value->kind == kObject; }
  static bool isArray(Ref value) { return value->kind == kArray; }
  static bool isNull(Ref value) { return value->kind == kNull; }
  static bool isString(Ref value) { return value->kind == kString; }
  static bool isNumber(Ref value) { return value->kind == kNumber; }
  static bool isBoolean(Ref value) { return value->kind == kBoolean; }
  // The number of an object's members as loading leaves them, or of an
  // array's elements.
  static std::size_t size(Ref value) { return value->count; }
  static std::size_t start(Ref value) { return value->start; }
  // The text of a string, number or boolean, "" for null; buffer is unused.
  std::string_view text(Ref value, std::string* buffer) const {
    static_cast<void>(buffer);
    return textAt(value->first, value->textSize);
  }
  std::string_view text(Ref value) const { return textAt(value->first, value->textSize); }
  // The member of object under key, or null when there is none.
  Ref find(Ref object, std::string_view key) const;
  // The member of the top-level object under key ("game", "start", "end"),
  // or null when there is none.
  Ref topLevel(std::string_view key) const {
    return isObject(root()) ? find(root(), key) : nullptr;
  }
  ViewRange<MemberIterator> members(Ref object) const {
    return {MemberIterator(*this, object->first),
            MemberIterator(*this, object->first + object->count)};
  }
  // The members of object as written, in file order.
  ViewRange<WrittenIterator> writtenMembers(Ref object) const {
    return {WrittenIterator(*this, object->textSize),
            WrittenIterator(*this, object->textSize + writtenCount(object))};
  }
  ViewRange<ElementIterator> elements(Ref array) const {
    return {ElementIterator(array + 1), ElementIterator(array + array->extent)};
  }
  // Whether loading lower-cases the keys of object: the top-level object,
  // objects that are members of one that is, and objects in arrays that are.
  bool lowersKeys(Ref object) const;

  // The values, keys and texts of the document as loading leaves it, one
  // line each, so that tests and the fuzzer compare two documents whole.
  std::string dump() const;

  // Bytes the document takes, for measuring.
  std::size_t memoryBytes() const;

  // Deepest nesting read: well below the game reader's limit.
  static constexpr int kMaxDepth = 500;

 private:
  enum Kind : std::uint32_t { kNull, kBoolean, kNumber, kString, kArray, kObject };
  struct StoredMember {
    std::uint32_t key;
    std::uint32_t keySize;
    std::uint32_t value;
  };
  struct StoredWritten {
    std::uint32_t key;
    std::uint32_t keySize;
    std::uint32_t keyStart;
    std::uint32_t value;
  };
  class Reader;
  class Converter;

  Member member(std::uint32_t index) const {
    const StoredMember& member = members_[index];
    return Member{textAt(member.key, member.keySize), values_.data() + member.value};
  }
  WrittenMember writtenMember(std::uint32_t index) const {
    const StoredWritten& member = written_[index];
    return WrittenMember{textAt(member.key, member.keySize), member.keyStart,
                         values_.data() + member.value};
  }
  std::uint32_t writtenCount(Ref object) const;
  // Texts stand in the text read, or past its end in decoded_.
  std::string_view textAt(std::uint32_t at, std::uint32_t size) const {
    return at < text_.size() ? text_.substr(at, size)
                             : std::string_view(decoded_.data() + (at - text_.size()), size);
  }

  std::string_view text_;
  std::string decoded_;  // keys and strings with escapes or capitals, numbers' texts
  std::vector<Value> values_;  // the missing value, then every value in text order
  std::vector<StoredMember> members_;  // each object's members side by side
  std::vector<StoredWritten> written_;  // each object's members as written
  // Objects whose members as written are more than loading leaves (repeated
  // keys, keys alike once lower-cased), by value: how many they are.
  std::unordered_map<std::uint32_t, std::uint32_t> writtenCounts_;
  // Objects whose keys loading keeps as written, by value.
  std::vector<std::uint32_t> keptKeys_;
};

}  // namespace thicket

#endif  // GAME_DOCUMENT_H_
