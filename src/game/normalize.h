// Key normalization: the command tree is matched against lower-cased input
// words, so the document's keys are lower-cased once after parsing.
#ifndef GAME_NORMALIZE_H_
#define GAME_NORMALIZE_H_

#include <string>

#include <json/value.h>

namespace thicket {

// The byte c with A to Z mapped to a to z; every other byte is kept.
inline char lowercaseByte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower-cases text in place with lowercaseByte. Returns text.
std::string& lowercaseInPlace(std::string& text);

// Lower-cases the keys of an object (or null), of every object member value,
// and of every object element of a member value that is an array; arrays
// inside arrays are not entered. Keys that collide after lower-casing leave
// the value of the last one in byte order that was not already lower case.
// REQUIRES: value is an object or null.
void normalizeKeys(Json::Value& value);

}  // namespace thicket

#endif  // GAME_NORMALIZE_H_
