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

TEST(QuoteText, KeepsMessagesOnOneLine) {
  EXPECT_EQ("\"look\"", quoteText("look"));
  EXPECT_EQ("\"a \\\"b\\\" \\\\\"", quoteText("a \"b\" \\"));
  EXPECT_EQ("\"\\t\\r\\n\\x00\\x7f\"", quoteText(std::string("\t\r\n\0\x7f", 5)));
  EXPECT_EQ("\"\xc3\xa9\"", quoteText("\xc3\xa9"));
}

}  // namespace
