/*
 * Reads an overlay's "*if*" member of a Json::Value as a condition.
 */
#include "game/tree_shape.h"

bool readCondition(const Json::Value& overlay, std::string* text, Condition* condition) {
  const Json::Value* value = conditionOf(overlay);
  if (value == nullptr || value->isArray() || value->isObject()) return false;
  const char* begin = nullptr;
  const char* end = nullptr;
  // A string is parsed from its own bytes; any other scalar is first copied into *text.
  if (value->getString(&begin, &end)) {
    *condition = parseCondition(std::string_view(begin, static_cast<std::size_t>(end - begin)));
  } else {
    *text = value->asString();
    *condition = parseCondition(*text);
  }
  return true;
}
