/*
 * Table tests of the near-miss detectors, one row per input, each traced with SCOPED_TRACE so that
 * a failing row names its input. A null result is turned into "-" before comparing, so EXPECT_EQ
 * compares text rather than pointers.
 */
#include "check/authoring.h"

#include <string>

#include <gtest/gtest.h>

namespace thicket::check {

namespace {

TEST(Authoring, NamesTheWordAHalfStarredKeyMeant) {
  struct Case {
    const char* key;
    const char* meant;  // null for none
  };
  // "*statsu" still reaches *status* by spelling. "*status*" and "*iff*" are starred at both ends,
  // so they are rejected before any spelling match. "*lamp" is too far from both reserved words.
  const Case kCases[] = {
      {"*status", "*status*"}, {"status*", "*status*"}, {"*statsu", "*status*"},
      {"*if", "*if*"},         {"if*", "*if*"},         {"*status*", nullptr},
      {"*iff*", nullptr},      {"status", nullptr},     {"*lamp", nullptr},
      {"*", nullptr},          {"", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    const char* meant = nearReservedWord(c.key);
    EXPECT_EQ(std::string(c.meant != nullptr ? c.meant : "-"),
              std::string(meant != nullptr ? meant : "-"));
  }
}

TEST(Authoring, NamesAComparisonThicketDoesNotHave) {
  struct Case {
    const char* condition;
    const char* written;
  };
  const Case kCases[] = {
      {"has_note==yes", "=="}, {"door!=open", "!="}, {"score>=3", ">="}, {"score<=3", "<="},
      {"score<3", "<"},        {"score>3", ">"},     {"door=open", ""},   {"door=", ""},
      {"door", ""},            {"a=b=c", ""},        {"=", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.condition);
    // Comparing a const char* with a string_view compares the characters, so "" matches an empty
    // result.
    EXPECT_EQ(c.written, conditionOperator(c.condition));
  }
}

TEST(Authoring, FindsDirectivesWithTheWrongMark) {
  struct Case {
    const char* text;
    const char* start;
  };
  // "e:" is a real directive, so it gives "". In "e = mc2" a blank is followed by '=', not ':', so
  // it gives "" too.
  const Case kCases[] = {
      {"e;You win.", "e;"}, {"e :You win.", "e :"}, {"E;", "E;"},     {"s=room=hall", "s="},
      {"C; look", "C;"},    {"e:You win.", ""},     {"E:You win.", ""}, {"x;y", ""},
      {"e = mc2", ""},      {"s", ""},              {"", ""},          {"A cellar.", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.start, nearDirective(c.text));
  }
}

TEST(Authoring, FindsLaidOutLinesThatFoldingBreaks) {
  const std::string bar = "\xE2\x94\x80";  // U+2500
  std::string box;
  // 27 three-byte characters make 81 bytes, two over the 79 that folding leaves alone.
  for (int i = 0; i < 27; ++i) box += bar;  // 81 bytes
  const std::string prose(100, 'a');
  std::string spaced = std::string(40, 'a') + "   " + std::string(40, 'b');
  struct Case {
    std::string text;
    std::size_t line;
    std::size_t bytes;
    bool box;
  };
  const Case kCases[] = {
      {box, 1, 81, true},
      {"Title\n" + spaced, 2, 83, false},
      {prose, 0, 0, false},
      {std::string(40, 'a') + "  " + std::string(40, 'b'), 0, 0, false},
      {box.substr(0, 78) + "\n" + box.substr(0, 78), 0, 0, false},
      {"", 0, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const WideLayout found = findWideLayout(c.text);
    EXPECT_EQ(c.line, found.line);
    EXPECT_EQ(c.bytes, found.bytes);
    EXPECT_EQ(c.box, found.box);
  }
}

}  // namespace

}  // namespace thicket::check
