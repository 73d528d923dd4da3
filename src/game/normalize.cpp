#include "game/normalize.h"

#include <utility>
#include <vector>

namespace thicket {

namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

bool hasUpper(const char* begin, const char* end) {
  for (const char* p = begin; p != end; ++p) {
    if (isUpper(*p)) return true;
  }
  return false;
}

void normalizeMember(Json::Value& member) {
  if (member.isObject()) {
    normalizeKeys(member);
  } else if (member.isArray()) {
    for (Json::Value& element : member) {
      if (element.isObject()) normalizeKeys(element);
    }
  }
}

}  // namespace

std::string& lowercaseInPlace(std::string& text) {
  for (char& c : text) c = lowercaseByte(c);
  return text;
}

void normalizeKeys(Json::Value& value) {
  if (!value.isObject()) return;

  // Members already under a lower-case key are normalized where they stand;
  // the others are noted for moving.
  std::vector<std::string> upper;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const char* end = nullptr;
    const char* begin = it.memberName(&end);
    if (hasUpper(begin, end)) {
      upper.emplace_back(begin, end);
    } else {
      normalizeMember(*it);
    }
  }

  // Move each noted member to its lower-case key in byte order of the keys,
  // so that of colliding keys the last one not already lower case wins.
  // Members are moved, never copied.
  for (std::string& name : upper) {
    Json::Value moved;
    value.removeMember(name.data(), name.data() + name.size(), &moved);
    Json::Value& member = value[lowercaseInPlace(name)];
    member = std::move(moved);
    normalizeMember(member);
  }
}

}  // namespace thicket
