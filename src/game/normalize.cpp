#include "game/normalize.h"

#include <utility>
#include <vector>

namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

bool hasUpper(const char* begin, const char* end) {
  for (const char* p = begin; p != end; ++p) {
    if (isUpper(*p)) return true;
  }
  return false;
}

}  // namespace

std::string& lowercaseInPlace(std::string& text) {
  for (char& c : text) {
    if (isUpper(c)) c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void normalizeKeys(Json::Value& value) {
  if (!value.isObject()) return;

  // Move each key that holds an upper-case letter to its lower-case form, in
  // byte order of the keys, so that of colliding keys the last one not
  // already lower case wins. Members are moved, never copied.
  std::vector<std::string> upper;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const char* end = nullptr;
    const char* begin = it.memberName(&end);
    if (hasUpper(begin, end)) upper.emplace_back(begin, end);
  }
  for (std::string& name : upper) {
    Json::Value moved;
    value.removeMember(name.data(), name.data() + name.size(), &moved);
    std::string lower = name;
    lowercaseInPlace(lower);
    value[lower] = std::move(moved);
  }

  // Every member now stands under its final key; normalize what it holds.
  for (Json::Value& member : value) {
    if (member.isObject()) {
      normalizeKeys(member);
    } else if (member.isArray()) {
      for (Json::Value& element : member) {
        if (element.isObject()) normalizeKeys(element);
      }
    }
  }
}
