// The shape of a command node in the document: word members and the ""
// default, "*status*" holding one overlay or an array of them, "*if*" of any
// kind, null members. The compiled tree and the walk of the tree read the
// document through these helpers alone.
#ifndef GAME_TREE_SHAPE_H_
#define GAME_TREE_SHAPE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include <json/value.h>

#include "vars/condition.h"

namespace thicket {

// The reserved keys of command nodes and overlays: never words.
inline constexpr std::string_view kStatusKey = "*status*";
inline constexpr std::string_view kIfKey = "*if*";

inline bool isReservedKey(std::string_view key) { return key == kStatusKey || key == kIfKey; }

// The "*status*" member of node, an object, or null when it has none.
inline const Json::Value* statusOf(const Json::Value& node) {
  return node.find(kStatusKey.data(), kStatusKey.data() + kStatusKey.size());
}

// The "*if*" member of an overlay object as written, or null when it has none.
inline const Json::Value* conditionOf(const Json::Value& overlay) {
  return overlay.find(kIfKey.data(), kIfKey.data() + kIfKey.size());
}

// The key of the member at it.
inline std::string_view memberKey(const Json::Value::const_iterator& it) {
  const char* end = nullptr;
  const char* begin = it.memberName(&end);
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// The members or the elements of a value of a document view, for a
// range-based for.
template <typename Iterator>
struct ViewRange {
  Iterator first;
  Iterator last;
  Iterator begin() const { return first; }
  Iterator end() const { return last; }
};

// A loaded document as the compiled tree reads it. Values are named by a
// Ref; an object's members come in the order of its keys, as JsonCpp keeps
// them. JsonView reads a Json::Value document; PlainDocument
// (game/plain_json.h) has the same members and reads its own compact form.
class JsonView {
 public:
  using Ref = const Json::Value*;

  struct Member {
    std::string_view key;
    Ref value;
  };

  class MemberIterator {
   public:
    explicit MemberIterator(Json::Value::const_iterator it) : it_(it) {}
    Member operator*() const { return Member{memberKey(it_), &*it_}; }
    MemberIterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const MemberIterator& other) const { return it_ != other.it_; }

   private:
    Json::Value::const_iterator it_;
  };

  class ElementIterator {
   public:
    explicit ElementIterator(Json::Value::const_iterator it) : it_(it) {}
    Ref operator*() const { return &*it_; }
    ElementIterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const ElementIterator& other) const { return it_ == other.it_; }
    bool operator!=(const ElementIterator& other) const { return it_ != other.it_; }

   private:
    Json::Value::const_iterator it_;
  };

  // A null value at offset 0 that stands for a missing member.
  static Ref missing() {
    static const Json::Value kMissing;
    return &kMissing;
  }

  static bool isObject(Ref value) { return value->isObject(); }
  static bool isArray(Ref value) { return value->isArray(); }
  static bool isNull(Ref value) { return value->isNull(); }
  static bool isString(Ref value) { return value->isString(); }
  // The number of an object's members.
  static std::size_t size(Ref value) { return value->size(); }
  // Where the value stands in the file: its first byte.
  static std::size_t start(Ref value) { return static_cast<std::size_t>(value->getOffsetStart()); }

  // The text of a string, or JsonCpp's text of a number or a boolean, kept in
  // *buffer; null's is empty. A string's text is the document's own, and
  // *buffer is then left as it is.
  static std::string_view text(Ref value, std::string* buffer) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (value->getString(&begin, &end)) {
      return std::string_view(begin, static_cast<std::size_t>(end - begin));
    }
    *buffer = value->asString();
    return *buffer;
  }

  // The member of object under key, or null when there is none.
  static Ref find(Ref object, std::string_view key) {
    return object->find(key.data(), key.data() + key.size());
  }

  static ViewRange<MemberIterator> members(Ref object) {
    return {MemberIterator(object->begin()), MemberIterator(object->end())};
  }
  static ViewRange<ElementIterator> elements(Ref array) {
    return {ElementIterator(array->begin()), ElementIterator(array->end())};
  }
};

// Calls visit(overlay, element) for each overlay that a "*status*" value
// holds, in order: the value itself when it is an object (element is
// kSingleOverlay), else each element of an array that is an object. Null
// elements, arrays inside the array and other kinds hold no overlay.
inline constexpr Json::ArrayIndex kSingleOverlay = static_cast<Json::ArrayIndex>(-1);
template <typename Document, typename Visit>
void forEachOverlay(const Document& document, typename Document::Ref status, Visit&& visit) {
  if (document.isObject(status)) {
    visit(status, kSingleOverlay);
  } else if (document.isArray(status)) {
    Json::ArrayIndex i = 0;
    for (const typename Document::Ref element : document.elements(status)) {
      if (document.isObject(element)) visit(element, i);
      ++i;
    }
  }
}
template <typename Visit>
void forEachOverlay(const Json::Value& status, Visit&& visit) {
  forEachOverlay(JsonView(), &status,
                 [&](JsonView::Ref overlay, Json::ArrayIndex i) { visit(*overlay, i); });
}

// Reads the "*if*" of an overlay object as a condition. False when the
// overlay has none, or one that is an array or an object: it is never active.
// A number or a boolean is read as its text, kept in *text.
template <typename Document>
bool readCondition(const Document& document, typename Document::Ref overlay, std::string* text,
                   Condition* condition) {
  const typename Document::Ref value = document.find(overlay, kIfKey);
  if (value == nullptr || document.isArray(value) || document.isObject(value)) return false;
  *condition = parseCondition(document.text(value, text));
  return true;
}
inline bool readCondition(const Json::Value& overlay, std::string* text, Condition* condition) {
  return readCondition(JsonView(), &overlay, text, condition);
}

}  // namespace thicket

#endif  // GAME_TREE_SHAPE_H_
