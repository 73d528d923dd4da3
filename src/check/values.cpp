/*
 * Keeps, per variable name, the values that its s: directives may give it, and answers whether a
 * tested value can be held. A name marked anything, or the table-wide any-name flag, makes the
 * answers about that name yes. nearValue matches through a folded index, built when first asked
 * for, that sets letter case and outer blanks aside.
 */
#include "check/values.h"

#include "game/normalize.h"

namespace thicket::check {

namespace {

// Only a space and a tab count as blanks; a newline is kept.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The key that nearValue matches on: " Open" and "open" both fold to "open".
std::string folded(std::string_view text) {
  std::string copy(trimBlanks(text));
  return lowercaseInPlace(copy);
}

}  // namespace

void AssignableValues::addValue(std::string_view name, std::string_view value) {
  byName_[name].literal.insert(value);
}

void AssignableValues::addAnything(std::string_view name) { byName_[name].anything = true; }

bool AssignableValues::isSet(std::string_view name) const {
  return anyName_ || byName_.count(name) != 0;
}

bool AssignableValues::isAnything(std::string_view name) const {
  if (anyName_) return true;
  const auto it = byName_.find(name);
  return it != byName_.end() && it->second.anything;
}

bool AssignableValues::canHold(std::string_view name, std::string_view value) const {
  // "" is held before the first s:, and a name with no entry can hold anything, since nothing can
  // be said of it.
  if (anyName_ || value.empty()) return true;
  const auto it = byName_.find(name);
  return it == byName_.end() || it->second.anything || it->second.literal.count(value) != 0;
}

const std::string_view* AssignableValues::nearValue(std::string_view name,
                                                    std::string_view value) const {
  const auto it = byName_.find(name);
  if (it == byName_.end()) return nullptr;
  const Values& values = it->second;
  // The index is built on the first call for a name and kept, so every addValue for that name must
  // come before it.
  if (values.byFolded.empty()) {
    // When two literal values fold alike, the first in byte order is kept, because emplace does
    // not replace an entry.
    for (const std::string_view given : values.literal) values.byFolded.emplace(folded(given), given);
  }
  const auto near = values.byFolded.find(folded(value));
  return near == values.byFolded.end() ? nullptr : &near->second;
}

const std::set<std::string_view>& AssignableValues::valuesOf(std::string_view name) const {
  static const std::set<std::string_view> kNone;
  const auto it = byName_.find(name);
  return it == byName_.end() ? kNone : it->second.literal;
}

bool hasOuterBlank(std::string_view text) {
  return !text.empty() && (isBlank(text.front()) || isBlank(text.back()));
}

std::string outerBlanks(std::string_view text) {
  if (text.empty()) return "";
  const bool front = isBlank(text.front());
  const bool back = isBlank(text.back());
  if (front && back) return "starts and ends with blanks";
  if (front) return "starts with a blank";
  if (back) return "ends with a blank";
  return "";
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace thicket::check
