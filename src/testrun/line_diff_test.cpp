/*
 * Tests diffLines against a textbook longest-common-subsequence table: fixed cases check the exact
 * edit, random cases check that it is a valid and shortest edit, tiny work budgets must still give
 * a valid edit that keeps the common head and tail, and a long text with two changes must be found
 * exactly.
 */
#include "testrun/line_diff.h"

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace thicket::testrun {

namespace {

// One letter a line: "abc" is the lines a, b, c.
std::vector<std::string_view> lines(const std::string& letters) {
  std::vector<std::string_view> out;
  // Each view points at one byte of letters, so the result is valid only while that string lives.
  for (const char& c : letters) out.emplace_back(&c, 1);
  return out;
}

// The edit as a diff: " x" kept, "-x" removed, "+x" added, removals first.
std::string describe(const std::string& a, const std::string& b, const LineEdit& edit) {
  std::string out;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    // A pair where neither side is marked is a kept line and advances both.
    if (i < a.size() && j < b.size() && !edit.removed[i] && !edit.added[j]) {
      out += std::string(" ") + a[i++];
      ++j;
      continue;
    }
    const std::size_t progress = i + j;
    for (; i < a.size() && edit.removed[i]; ++i) out += std::string("-") + a[i];
    for (; j < b.size() && edit.added[j]; ++j) out += std::string("+") + b[j];
    // If neither run moved i or j, the marks cannot be an edit, e.g. an unmarked line of a left
    // after b is used up.
    if (i + j == progress) return out + " (not an edit)";
  }
  return out;
}

// True when the kept lines are the same on both sides, in the same order.
bool isEdit(const std::string& a, const std::string& b, const LineEdit& edit) {
  std::string keptA;
  std::string keptB;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!edit.removed[i]) keptA += a[i];
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (!edit.added[j]) keptB += b[j];
  }
  return keptA == keptB;
}

std::size_t changes(const LineEdit& edit) {
  return static_cast<std::size_t>(std::count(edit.removed.begin(), edit.removed.end(), true) +
                                  std::count(edit.added.begin(), edit.added.end(), true));
}

// The fewest removals and additions, by the textbook table.
std::size_t shortestEdit(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> common(a.size() + 1,
                                               std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      // common[i][j] is the longest common subsequence of a[i..] and b[j..], filled backward from
      // the ends.
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                  : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  // Every line outside that subsequence is removed or added: for "abcabba" and "cbabac" it is 4
  // long, giving 7 + 6 - 8 = 5.
  return a.size() + b.size() - 2 * common[0][0];
}

TEST(LineDiff, FindsAShortestEdit) {
  struct Case {
    const char* a;
    const char* b;
    const char* want;
  };
  const Case kCases[] = {
      {"", "", ""},
      {"abc", "abc", " a b c"},
      {"", "ab", "+a+b"},
      {"ab", "", "-a-b"},
      {"abc", "axc", " a-b+x c"},
      {"abcd", "acd", " a-b c d"},
      {"acd", "abcd", " a+b c d"},
      {"abcabba", "cbabac", "-a+c b-c a b-b a+c"},
      {"xyz", "abc", "-x-y-z+a+b+c"},
      {"aaab", "baaa", "+b a a a-b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const LineEdit edit = diffLines(lines(c.a), lines(c.b));
    EXPECT_EQ(c.want, describe(c.a, c.b, edit));
    EXPECT_EQ(shortestEdit(c.a, c.b), changes(edit));
  }
}

TEST(LineDiff, IsShortestOnRandomLines) {
  // A fixed seed makes failures repeat; four letters over up to 39 lines give many equal lines and
  // many shortest edits to choose from.
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    std::string a;
    std::string b;
    for (std::size_t n = random() % 40; n > 0; --n) a += static_cast<char>('a' + random() % 4);
    for (std::size_t n = random() % 40; n > 0; --n) b += static_cast<char>('a' + random() % 4);
    SCOPED_TRACE(a + " / " + b);
    const LineEdit edit = diffLines(lines(a), lines(b));
    ASSERT_TRUE(isEdit(a, b, edit));
    ASSERT_EQ(shortestEdit(a, b), changes(edit));
  }
}

TEST(LineDiff, GivesATrueEditWhenTheWorkRunsOut) {
  std::mt19937 random(11);
  // At zero work, everything left after the common head and tail is trimmed is marked as removed
  // and added.
  for (std::uint64_t work : {0, 1, 5, 50}) {
    std::string a;
    std::string b;
    for (int n = 0; n < 60; ++n) a += static_cast<char>('a' + random() % 3);
    for (int n = 0; n < 60; ++n) b += static_cast<char>('a' + random() % 3);
    a = "head" + a + "tail";
    b = "head" + b + "tail";
    SCOPED_TRACE(work);
    const LineEdit edit = diffLines(lines(a), lines(b), work);
    EXPECT_TRUE(isEdit(a, b, edit));
    // The common head and tail are found whatever the work.
    for (std::size_t k = 0; k < 4; ++k) {
      // The four lines of "head" and of "tail" are trimmed before any work is spent, so they stay
      // unmarked even at zero work.
      EXPECT_FALSE(edit.removed[k] || edit.added[k] || edit.removed[a.size() - 1 - k] ||
                   edit.added[b.size() - 1 - k]);
    }
  }
}

TEST(LineDiff, FindsTwoChangesFarApartInALongText) {
  // Lines that each differ from all others, so nothing lines up by chance.
  std::vector<std::string> text;
  for (int n = 0; n < 30000; ++n) text.push_back("line " + std::to_string(n));
  std::vector<std::string> changed = text;
  changed[100] = "line one hundred";
  changed[29000] = "line twenty-nine thousand";
  const std::vector<std::string_view> a(text.begin(), text.end());
  const std::vector<std::string_view> b(changed.begin(), changed.end());
  const LineEdit edit = diffLines(a, b);
  // Exactly four marks: each changed line is one removal and one addition.
  EXPECT_EQ(4u, changes(edit));
  EXPECT_TRUE(edit.removed[100] && edit.added[100] && edit.removed[29000] && edit.added[29000]);
}

}  // namespace

}  // namespace thicket::testrun
