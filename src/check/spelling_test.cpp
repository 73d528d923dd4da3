/*
 * Checks editDistance on swaps, cut-offs and plain edits, and checks which reserved word closeWord
 * names for near misses, exact hits and words too far away.
 */
#include "check/spelling.h"

#include <string>

#include <gtest/gtest.h>

namespace thicket::check {

namespace {

TEST(Spelling, CountsEditsAndSwapsUpToTheLimit) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t limit;
    std::size_t distance;
  };
  const Case kCases[] = {
      {"start", "start", 2, 0},   {"starts", "start", 2, 1}, {"*stauts*", "*status*", 2, 1},
      {"ned", "end", 2, 1},       {"gmae", "game", 2, 1},    {"", "end", 5, 3},
      {"sky", "game", 2, 3},      {"abcdefgh", "a", 2, 3},   {"kitten", "sitting", 5, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.distance, editDistance(c.a, c.b, c.limit));
  }
}

TEST(Spelling, NamesTheNearestReservedWordWhenClose) {
  struct Case {
    const char* word;
    const char* close;  // null for none
  };
  const Case kCases[] = {
      {"starts", "start"}, {"stat", "start"}, {"ned", "end"},       {"gmae", "game"},
      {"synonym", "synonyms"}, {"intro", nullptr}, {"start", nullptr}, {"ends", "end"},
      {"e", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    // "ends" is one deletion from "end", within the single edit allowed a four-byte candidate. "e"
    // is two edits from "end", so it gets null.
    const char* got = closeWord(c.word, {"synonyms", "start", "end", "game"});
    EXPECT_STREQ(c.close, got);
  }
  EXPECT_STREQ("*status*", closeWord("*stauts*", {"*status*", "*if*"}));
  EXPECT_STREQ("*if*", closeWord("*iff*", {"*status*", "*if*"}));
  // The 50000-byte word's length differs from each candidate's by far more than two, so each
  // distance returns at once and no candidate is named.
  EXPECT_EQ(nullptr, closeWord(std::string(50000, '*'), {"*status*", "*if*"}));
}

}  // namespace

}  // namespace thicket::check
