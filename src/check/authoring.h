// Near misses in what an author writes: a reserved word, an operator, a
// directive or a laid-out text that is almost right and so does something
// else in play.
#ifndef CHECK_AUTHORING_H_
#define CHECK_AUTHORING_H_

#include <cstddef>
#include <string_view>

namespace thicket::check {

// Whether key has the form of a reserved word: it starts and ends with "*".
bool isReservedForm(std::string_view key);

// The reserved word that key is probably meant to be, or null.
const char* closeReservedWord(std::string_view key);

// The reserved word that key, a word key starting or ending with "*" but not
// both, was probably meant to be (*status gives *status*); else null.
const char* nearReservedWord(std::string_view key);

// The comparison that a condition is written with when it is none that
// thicket has ("==", "!=", "<=", ">=", "<" or ">"): a condition is only
// name=value. Else "".
std::string_view conditionOperator(std::string_view condition);

// The start of text when it is almost a directive, as "e;", "s=" or "e :"
// (a directive letter in either case, then ";" or "=", or blanks and ":"),
// which prints the text instead of acting. Else "".
std::string_view nearDirective(std::string_view text);

// A line of a text that folding breaks: more than 79 bytes long, and laid
// out with box-drawing characters or runs of three or more blanks.
struct WideLayout {
  std::size_t line = 0;   // counted from 1; 0 when the text has none
  std::size_t bytes = 0;  // the line's length
  bool box = false;       // it holds box-drawing characters
};
WideLayout findWideLayout(std::string_view text);

}  // namespace thicket::check

#endif  // CHECK_AUTHORING_H_
