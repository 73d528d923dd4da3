// What the checker reads in the texts of a game: variable references,
// directives and delimiters, and how it quotes texts in its messages.
#ifndef CHECK_TEXT_SCAN_H_
#define CHECK_TEXT_SCAN_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "actions/directive.h"
#include "match/tokenizer.h"

namespace thicket::check {

// The variables that substitution reads in a text, paired left to right as
// substitution pairs them.
struct TextReferences {
  std::vector<std::string> names;  // in text order, repeats kept
  // A last "%" has no partner, and either a word follows it ("Hello %name")
  // or an earlier pair opened at a sign that reads as ordinary text ("50% off,
  // %name%!"). A last sign that reads as ordinary text, after pairs that all
  // open at a name, is printed as written and does not count ("100% PURE.",
  // s:pct=%).
  bool unpairedPercent = false;
};

TextReferences scanReferences(const std::string& text);

// True when the "%" at text[at] reads as ordinary text to an author: the end
// of the text, a blank or punctuation follows it (but not a second "%", which
// makes the reference to the empty name). Only the checker's reports use
// this; substitution pairs every sign left to right.
bool readsAsOrdinaryPercent(std::string_view text, std::size_t at);

// Bytes of a text that a message quotes; a longer text is quoted by its
// first ones, so that a message stays short whatever the game holds.
constexpr std::size_t kQuotedBytes = 60;

// The first bytes of text that a quote shows: all of it up to kQuotedBytes,
// else at most kQuotedBytes, cut before a UTF-8 character that would not fit
// whole.
std::string_view quotedPart(std::string_view text);

// text in double quotes, with quotes, backslashes and control bytes escaped
// so that it stays on one line, however long. The map names its nodes so,
// since two names must never look alike.
std::string quoteWhole(std::string_view text);

// text quoted as quoteWhole quotes it when it is at most kQuotedBytes long;
// a longer one shows its quotedPart, "..." and its length, as in
// "aaaa..." (3000000 bytes). Every message quotes the game's texts so.
std::string quoteText(std::string_view text);

// The same for a text of size bytes that is not at hand whole: head holds
// its first bytes, at least kQuotedBytes + 1 of them when size is larger.
std::string quoteText(std::string_view head, std::size_t size);

// name=value, with control bytes escaped; a long name or value is quoted as
// quoteText quotes it.
std::string assignmentText(std::string_view name, std::string_view value);

// The first delimiter in text, quoted; text must hold one.
std::string delimiterIn(std::string_view text);

// The kind of a JSON value as messages name it: "a text", "an array", "null".
const char* kindName(const Json::Value& value);

}  // namespace thicket::check

#endif  // CHECK_TEXT_SCAN_H_
