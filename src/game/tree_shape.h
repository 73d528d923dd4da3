// The shape of a command node in the document: word members and the ""
// default, "*status*" holding one overlay or an array of them, "*if*" of any
// kind, null members. The compiled tree and the walk of the tree read the
// document through these helpers alone.
#ifndef GAME_TREE_SHAPE_H_
#define GAME_TREE_SHAPE_H_

#include <string>
#include <string_view>

#include <json/value.h>

#include "vars/condition.h"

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

// Calls visit(overlay, element) for each overlay that a "*status*" value
// holds, in order: the value itself when it is an object (element is
// kSingleOverlay), else each element of an array that is an object. Null
// elements, arrays inside the array and other kinds hold no overlay.
inline constexpr Json::ArrayIndex kSingleOverlay = static_cast<Json::ArrayIndex>(-1);
template <typename Visit>
void forEachOverlay(const Json::Value& status, Visit&& visit) {
  if (status.isObject()) {
    visit(status, kSingleOverlay);
  } else if (status.isArray()) {
    Json::ArrayIndex i = 0;
    for (const Json::Value& element : status) {
      if (element.isObject()) visit(element, i);
      ++i;
    }
  }
}

// Reads the "*if*" of an overlay object as a condition. False when the
// overlay has none, or one that is an array or an object: it is never active.
// A number or a boolean is read as its text, kept in *text.
bool readCondition(const Json::Value& overlay, std::string* text, Condition* condition);

#endif  // GAME_TREE_SHAPE_H_
