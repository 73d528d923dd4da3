/*
 * Reads "%" references and quotes texts for the checker's messages. scanReferences pairs signs
 * through nextReference and uses readsAsOrdinaryPercent to judge whether a leftover sign is a
 * slip. quoteText cuts long texts with quotedPart and escapes them with quoteWhole; assignmentText
 * and delimiterIn build on quoteText.
 */
#include "check/text_scan.h"

#include "check/finding.h"
#include "console/escape.h"
#include "vars/variable_table.h"

namespace thicket::check {

TextReferences scanReferences(const std::string& text) {
  TextReferences references;
  std::size_t resume = 0;
  std::size_t open = 0;
  std::size_t close = 0;
  bool ordinaryOpened = false;
  while (nextReference(text, resume, &open, &close)) {
    references.names.push_back(text.substr(open + 1, close - open - 1));
    // Example "50% off, %name%": the first pair opens at index 2, and a blank follows that sign,
    // so ordinaryOpened is set; the "%" at 14 is then left over and counts as unpaired.
    ordinaryOpened = ordinaryOpened || readsAsOrdinaryPercent(text, open);
    resume = close + 1;
  }
  // A "%" past the last pair has no partner. In "%a% is 100%" it is the final sign: it reads as
  // ordinary and comes after a pair opened at a name, so it does not count.
  const std::size_t last = text.find('%', resume);
  if (last != std::string::npos) {
    references.unpairedPercent = ordinaryOpened || !readsAsOrdinaryPercent(text, last);
  }
  return references;
}

bool readsAsOrdinaryPercent(std::string_view text, std::size_t at) {
  // A sign at the very end reads as ordinary text, as in "100%".
  if (at + 1 >= text.size()) return true;
  const char next = text[at + 1];
  return next != '%' && isDelimiter(next);
}

std::string_view quotedPart(std::string_view text) {
  if (text.size() <= kQuotedBytes) return text;
  std::size_t size = kQuotedBytes;
  // The byte at size would continue a character begun before it; a
  // character holds at most four bytes.
  while (size > kQuotedBytes - 3 && (static_cast<unsigned char>(text[size]) & 0xc0) == 0x80) --size;
  return text.substr(0, size);
}

std::string quoteWhole(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  for (const char c : text) {
    // Quotes and backslashes are escaped before escapeForDisplay runs, so the backslashes of its
    // own escapes, as in \x1b, are not doubled.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return '"' + escapeForDisplay(quoted) + '"';
}

std::string quoteText(std::string_view text) { return quoteText(text, text.size()); }

std::string quoteText(std::string_view head, std::size_t size) {
  if (size <= kQuotedBytes) return quoteWhole(head.substr(0, size));
  std::string quoted = quoteWhole(quotedPart(head));
  // The "..." goes just inside the closing quote.
  quoted.insert(quoted.size() - 1, "...");
  return quoted + " (" + std::to_string(size) + " bytes)";
}

std::string assignmentText(std::string_view name, std::string_view value) {
  const auto part = [](std::string_view text) {
    // Short parts are shown bare, without quotes.
    return text.size() > kQuotedBytes ? quoteText(text) : escapeForDisplay(text);
  };
  return part(name) + "=" + part(value);
}

std::string delimiterIn(std::string_view text) {
  return quoteText(std::string(1, text[findDelimiter(text)]));
}

const char* kindName(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return "null";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return "a number";
    case Json::stringValue:
      return "a text";
    case Json::booleanValue:
      return "a boolean";
    case Json::arrayValue:
      return "an array";
    case Json::objectValue:
      return "an object";
  }
  return "a value";
}

}  // namespace thicket::check
