/*
 * Checks the text helpers behind the exploration report: how a shown text is escaped and
 * shortened, how each bound is named, what notes a cut vocabulary yields, and which walkthrough
 * Shortest keeps.
 */
#include "testrun/explore_report.h"

#include <string>

#include <gtest/gtest.h>

namespace thicket::testrun {

namespace {

TEST(ExploreReport, ShortTextEscapesAndCutsBeforeACharacter) {
  struct Case {
    std::string text;
    std::string want;
  };
  // Sixty bytes pass whole and sixty-one are cut to sixty plus "..."; with 59 bytes before a
  // two-byte character, that character would end at byte 61, so the cut falls before it.
  const Case kCases[] = {
      {"plain", "plain"},
      {"\x1b]0;x\x07", "\\x1b]0;x\\x07"},
      {std::string(60, 'x'), std::string(60, 'x')},
      {std::string(61, 'x'), std::string(60, 'x') + "..."},
      {std::string(59, 'x') + "\xc3\xa9 tail", std::string(59, 'x') + "..."},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, shortText(c.text)) << c.text;
}

TEST(ExploreReport, NamesEachBound) {
  EXPECT_EQ("100 nested commands", boundName(Bound::kNestedCommands));
  EXPECT_EQ("10000 c: lines for one typed line", boundName(Bound::kCommandsPerLine));
  EXPECT_EQ("the work budget of one line", boundName(Bound::kWork));
  EXPECT_EQ("the cap on match records", boundName(Bound::kCandidates));
}

TEST(ExploreReport, VocabularyNotesSayWhatWasLeftOut) {
  Vocabulary vocabulary;
  EXPECT_EQ("", vocabularyNotes(vocabulary));
  vocabulary.cut = true;
  vocabulary.untypable = 3;
  EXPECT_EQ(
      "explore: vocabulary cut to its first 5000 commands and 5000 answers\n"
      "explore: 3 lines of vocabulary left out: no typed line carries them (a NUL, a line "
      "end, or over 1023 bytes)\n",
      vocabularyNotes(vocabulary));
}

TEST(ExploreReport, ShortestKeepsTheFirstOfTheFewestLines) {
  const std::string a = "a";
  const std::string b = "b";
  Shortest shortest;
  shortest.offer({&a, &b});
  shortest.offer({&b});
  shortest.offer({&a});
  shortest.offer({&a, &a, &a});
  // Offers of 2, 1, 1 and 3 lines: times counts all four, and the second one-line offer only ties
  // the first, so "b" stays.
  EXPECT_EQ(4u, shortest.times);
  EXPECT_EQ(1u, shortest.lines);
  EXPECT_EQ("b\n", shortest.walkthrough);
}

}  // namespace

}  // namespace thicket::testrun
