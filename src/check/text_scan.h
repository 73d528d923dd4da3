// What the checker reads in the texts of a game: variable references,
// directives and delimiters, and how it quotes texts in its messages.
#ifndef CHECK_TEXT_SCAN_H_
#define CHECK_TEXT_SCAN_H_

#include <cstddef>
#include <string>
#include <vector>

#include "actions/directive.h"
#include "match/tokenizer.h"

// The variables that substitution reads in a text, paired left to right as
// substitution pairs them.
struct TextReferences {
  std::vector<std::string> names;  // in text order, repeats kept
  // A last "%" has no partner. A text whose only "%" is its last byte does
  // not count: nothing was paired wrongly and no name follows the sign, which
  // is how a percent sign is kept on purpose (s:pct=%).
  bool unpairedPercent = false;
};

TextReferences scanReferences(const std::string& text);

// text in double quotes, with quotes, backslashes and control bytes escaped
// so that the message stays on one line.
std::string quoteText(const std::string& text);

#endif  // CHECK_TEXT_SCAN_H_
