/*
 * Finds near misses in what an author writes: keys starred at one end only, comparisons thicket
 * lacks, directive starts with the wrong mark, and over-wide laid-out lines. Each function is a
 * pure scan of a string_view and shares no state with the others. nearReservedWord narrows the
 * input to half-starred keys before closeReservedWord matches spelling against the two reserved
 * keys.
 */
#include "check/authoring.h"

#include "check/spelling.h"
#include "match/tree_walk.h"

namespace thicket::check {

namespace {

// The widest line that folding writes unchanged.
constexpr std::size_t kFoldedWidth = 79;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// U+2500 to U+257F, encoded as E2 94 80 to E2 95 BF.
bool isBoxDrawingAt(std::string_view text, std::size_t at) {
  // The first test makes sure all three bytes of the encoding are in range. Only the first two
  // bytes are compared; any third byte is accepted.
  return at + 2 < text.size() && static_cast<unsigned char>(text[at]) == 0xE2 &&
         (static_cast<unsigned char>(text[at + 1]) == 0x94 ||
          static_cast<unsigned char>(text[at + 1]) == 0x95);
}

}  // namespace

bool isReservedForm(std::string_view key) {
  return key.size() >= 2 && key.front() == '*' && key.back() == '*';
}

const char* closeReservedWord(std::string_view key) {
  // The reserved words: the keys that the tree walk reads as no word.
  return closeWord(key, {kStatusKey.data(), kIfKey.data()});
}

const char* nearReservedWord(std::string_view key) {
  // The == compares the two end tests, so a key starred at both ends ("*if*") or at neither ("if")
  // gives null, while "*if" goes on. A lone "*" has both ends starred and gives null. The empty
  // check comes first because front() and back() need a character.
  if (key.empty() || (key.front() == '*') == (key.back() == '*')) return nullptr;
  return closeReservedWord(key);
}

std::string_view conditionOperator(std::string_view condition) {
  const std::size_t equals = condition.find('=');
  // With no "=", the first "<" or ">" is the operator: "score<3" gives "<".
  if (equals == std::string_view::npos) {
    const std::size_t sign = condition.find_first_of("<>");
    return sign == std::string_view::npos ? std::string_view() : condition.substr(sign, 1);
  }
  // An "=" right after "!", "<" or ">" makes a two-character operator. For "score>=3", equals is 6
  // and condition[5] is '>', so the result is ">=".
  if (equals > 0 && std::string_view("!<>").find(condition[equals - 1]) != std::string_view::npos) {
    return condition.substr(equals - 1, 2);
  }
  // Only "==" is left here. A lone "=", as in "door=open" or "a=b=c" (whose first "=" is followed
  // by 'b'), gives "".
  if (equals + 1 < condition.size() && condition[equals + 1] == '=') {
    return condition.substr(equals, 2);
  }
  return std::string_view();
}

std::string_view nearDirective(std::string_view text) {
  // Only s, p, c and e, in either case, start a directive.
  if (text.size() < 2 || std::string_view("sSpPcCeE").find(text[0]) == std::string_view::npos) {
    return std::string_view();
  }
  if (text[1] == ';' || text[1] == '=') return text.substr(0, 2);
  std::size_t at = 1;
  while (at < text.size() && isBlank(text[at])) ++at;
  // at > 1 demands at least one blank before ":". So "e:", a well-formed directive, gives "",
  // while "e :" gives "e :".
  if (at > 1 && at < text.size() && text[at] == ':') return text.substr(0, at + 1);
  return std::string_view();
}

WideLayout findWideLayout(std::string_view text) {
  WideLayout found;
  std::size_t number = 0;
  // The <= visits the empty line after a final newline too. number counts lines from 1.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    const std::string_view line = text.substr(start, end - start);
    if (line.size() > kFoldedWidth) {
      bool box = false;
      bool blanks = false;
      // The scan stops at the first box-drawing character; blanks may then stay false, but box
      // alone is enough to report.
      for (std::size_t i = 0; i < line.size() && !box; ++i) {
        box = isBoxDrawingAt(line, i);
        blanks = blanks || (i + 2 < line.size() && isBlank(line[i]) && isBlank(line[i + 1]) &&
                            isBlank(line[i + 2]));
      }
      if (box || blanks) {
        found.line = number;
        found.bytes = line.size();
        found.box = box;
        // Only the first such line is reported.
        return found;
      }
    }
    start = end + 1;
  }
  return found;
}

}  // namespace thicket::check
