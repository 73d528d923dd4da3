/*
 * Tests the checker's text scanning: how scanReferences pairs "%" signs and flags an unpaired one,
 * and how quoteText escapes and cuts texts. Every long-text case runs through both quoteText
 * overloads, one with the whole text and one with its first kQuotedBytes + 1 bytes and the full
 * size, and the two must agree.
 */
#include "check/text_scan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace thicket::check {

namespace {

TEST(TextScan, PairsPercentSignsLeftToRight) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
    bool unpaired;
  };
  // Each case gives the names paired left to right and whether a leftover sign counts as unpaired.
  // "%%" is a reference to the empty name, while "50% of %a%" pairs " of " and leaves its last
  // sign after a pair that opened before a blank.
  const Case kCases[] = {
      {"no references", {}, false},
      {"%a% and %b%", {"a", "b"}, false},
      {"%a%%a%", {"a", "a"}, false},
      {"%%", {""}, false},
      {"100% sure", {}, false},
      {"ORCHARD HONEY, 100% PURE.", {}, false},
      {"100%", {}, false},
      {"100%!", {}, false},
      {"pct=%", {}, false},
      {"%", {}, false},
      {"50% off, %name%", {" off, "}, true},
      {"50% off, %name%!", {" off, "}, true},
      {"%name", {}, true},
      {"%a% is 100%", {"a"}, false},
      {"%a% is 100% sure", {"a"}, false},
      {"50% of %a%", {" of "}, true},
      {"n=%5", {}, true},
      {"%player name%", {"player name"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const TextReferences references = scanReferences(c.text);
    EXPECT_EQ(c.names, references.names);
    EXPECT_EQ(c.unpaired, references.unpairedPercent);
  }
}

TEST(TextScan, KeepsMessagesOnOneLine) {
  EXPECT_EQ("\"look\"", quoteText("look"));
  EXPECT_EQ("\"a \\\"b\\\" \\\\\"", quoteText("a \"b\" \\"));
  // The string is built with its length, 5, so that the zero byte is kept.
  EXPECT_EQ("\"\\t\\r\\n\\x00\\x7f\"", quoteText(std::string("\t\r\n\0\x7f", 5)));
  EXPECT_EQ("\"\xc3\xa9\"", quoteText("\xc3\xa9"));
}

TEST(TextScan, ShowsTheHeadOfALongText) {
  const std::string a59(59, 'a');
  const std::string a60(60, 'a');
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case kCases[] = {
      {a60, "\"" + a60 + "\""},
      {a60 + "b", "\"" + a60 + "...\" (61 bytes)"},
      {std::string(3000000, 'a'), "\"" + a60 + "...\" (3000000 bytes)"},
      // A character that would not fit whole is left out.
      {a59 + "\xc3\xa9", "\"" + a59 + "...\" (61 bytes)"},
      {a59 + "\xe2\x82\xac", "\"" + a59 + "...\" (62 bytes)"},
      {"a" + std::string(60, '\x80'), "\"a" + std::string(56, '*') + "...\" (61 bytes)"},
      // Escapes follow the cut: a quote, a control byte, a C1 control.
      {a59 + "\"" + "b", "\"" + a59 + "\\\"...\" (61 bytes)"},
      {a59 + "\x1b[2J", "\"" + a59 + "\\x1b...\" (63 bytes)"},
      {a59 + "\xc2\x85", "\"" + a59 + "...\" (61 bytes)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.quoted);
    std::string want = c.quoted;
    // '*' stands for the lone byte 0x80 escaped.
    for (std::size_t at = want.find('*'); at != std::string::npos; at = want.find('*', at)) {
      want.replace(at, 1, "\\x80");
    }
    EXPECT_EQ(want, quoteText(c.text));
    // The head holds exactly kQuotedBytes + 1 bytes, the fewest that quoteText(head, size) needs
    // for a longer text.
    EXPECT_EQ(want, quoteText(std::string_view(c.text).substr(0, kQuotedBytes + 1), c.text.size()));
  }
}

}  // namespace

}  // namespace thicket::check
