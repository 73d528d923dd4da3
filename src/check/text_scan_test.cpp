#include "check/text_scan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ScanReferences, PairsPercentSignsLeftToRight) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
    bool unpaired;
  };
  const Case kCases[] = {
      {"no references", {}, false},
      {"%a% and %b%", {"a", "b"}, false},
      {"%a%%a%", {"a", "a"}, false},
      {"%%", {""}, false},
      {"100% sure", {}, true},
      {"100%", {}, false},
      {"pct=%", {}, false},
      {"%", {}, false},
      {"50% off, %name%", {" off, "}, true},
      {"%name", {}, true},
      {"%a% is 100%", {"a"}, true},
      {"50% of %a%", {" of "}, true},
      {"%player name%", {"player name"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const TextReferences references = scanReferences(c.text);
    EXPECT_EQ(c.names, references.names);
    EXPECT_EQ(c.unpaired, references.unpairedPercent);
  }
}

TEST(ParseDirective, TakesTheLetterLowerCasedAndTheTextUpToNul) {
  struct Case {
    std::string text;
    bool directive;
    char letter;
    std::string body;
  };
  const Case kCases[] = {
      {"s:door=open", true, 's', "door=open"},
      {"S:x", true, 's', "x"},
      {"X: hello", true, 'x', " hello"},
      {"e:", true, 'e', ""},
      {std::string("c:look\0north", 12), true, 'c', "look"},
      {"::", true, ':', ""},
      {"s", false, 0, ""},
      {":s", false, 0, ""},
      {"plain text", false, 0, ""},
      {std::string("\0:x", 3), false, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Directive directive{0, ""};
    ASSERT_EQ(c.directive, parseDirective(c.text, &directive));
    EXPECT_EQ(c.letter, directive.letter);
    EXPECT_EQ(c.body, directive.body);
  }
}

TEST(FindDelimiter, FindsTheFirstOfTheInputDelimiters) {
  EXPECT_EQ(std::string::npos, findDelimiter("snake_case=1"));
  EXPECT_EQ(4u, findDelimiter("pick up"));
  EXPECT_EQ(0u, findDelimiter("*status*"));
  EXPECT_EQ(3u, findDelimiter("don't"));
}

TEST(QuoteText, KeepsMessagesOnOneLine) {
  EXPECT_EQ("\"look\"", quoteText("look"));
  EXPECT_EQ("\"a \\\"b\\\" \\\\\"", quoteText("a \"b\" \\"));
  EXPECT_EQ("\"\\t\\r\\n\\x00\\x7f\"", quoteText(std::string("\t\r\n\0\x7f", 5)));
  EXPECT_EQ("\"\xc3\xa9\"", quoteText("\xc3\xa9"));
}

}  // namespace
