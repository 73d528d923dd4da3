/*
 * Tests LineIndex and formatFinding. LineIndex turns a byte offset into a 1-based line and column,
 * where LF, CR LF and a lone CR each end a line, and an offset past the end stays at the last
 * place. formatFinding writes "file:line:col: severity: message [code]", drops the place when the
 * offset is kNoOffset or there is no LineIndex, and escapes control bytes in the file name.
 */
#include "check/finding.h"

#include <string>

#include <gtest/gtest.h>

namespace thicket::check {

namespace {

TEST(Finding, CountsLinesAsTheReaderDoes) {
  const std::string text = "ab\ncd\r\nef\rg\n\nh";
  const LineIndex lines(text);
  struct Case {
    std::size_t offset;
    std::size_t line;
    std::size_t column;
  };
  const Case kCases[] = {
      {0, 1, 1},  {1, 1, 2},  {2, 1, 3},   // a, b, the LF
      {3, 2, 1},  {5, 2, 3},  {6, 2, 4},   // c, the CR and the LF of CR LF
      {7, 3, 1},  {9, 3, 3},               // e, a lone CR
      {10, 4, 1}, {12, 5, 1}, {13, 6, 1},  // g, an empty line, h
      {14, 6, 2}, {99, 6, 2},              // the end, and past it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.offset);
    std::size_t line = 0;
    std::size_t column = 0;
    lines.locate(c.offset, &line, &column);
    EXPECT_EQ(c.line, line);
    EXPECT_EQ(c.column, column);
  }
}

TEST(Finding, WritesOneLineWithPlaceSeverityAndCode) {
  const LineIndex lines("{\n  \"a\": null\n}");
  EXPECT_EQ("g.json:2:3: warning: a is null [null-member]\n",
            formatFinding("g.json", &lines,
                          Finding{Severity::kWarning, 4, "a is null", "null-member"}));
  EXPECT_EQ("g.json:1:1: note: odd [unknown-directive]\n",
            formatFinding("g.json", &lines,
                          Finding{Severity::kNote, 0, "odd", "unknown-directive"}));
  // kNoOffset drops only the place; the file name stays.
  EXPECT_EQ("g.json: error: Error opening game file. [load-error]\n",
            formatFinding("g.json", &lines,
                          Finding{Severity::kError, kNoOffset, "Error opening game file.",
                                  "load-error"}));
  // Without a LineIndex, even a real offset such as 3 gives no place.
  EXPECT_EQ("g.json: warning: x [c]\n",
            formatFinding("g.json", nullptr, Finding{Severity::kWarning, 3, "x", "c"}));
}

// The newline in the name is written as backslash n, so a file name cannot make a second finding
// line of its own.
TEST(Finding, EscapesControlBytesInTheFileName) {
  EXPECT_EQ("a\\nb: error: fake.json: error: x [c]\n",
            formatFinding("a\nb: error: fake.json", nullptr,
                          Finding{Severity::kError, kNoOffset, "x", "c"}));
}

}  // namespace

}  // namespace thicket::check
