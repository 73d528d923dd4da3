/*
 * Checks tokenizing against fixed lines: splitting at delimiters, lower-casing, leaving the
 * caller's line unchanged, and reusing a word list. It also checks that variants take a single
 * step through the synonym table and that findDelimiter returns the first delimiter's offset.
 */
#include "match/tokenizer.h"

#include <string>

#include <gtest/gtest.h>

namespace thicket {

namespace {

// Brackets make word boundaries visible: {"a", "b"} gives "[a][b]" and an empty list gives "".
std::string join(const WordList& words) {
  std::string joined;
  for (const std::string& w : words) joined += "[" + w + "]";
  return joined;
}

// In the last case, \f and \v are not delimiters and stay inside the word. Bytes above 127 are
// expected unchanged, while only the ASCII X is lower-cased.
TEST(Tokenizer, SplitsAtDelimitersAndLowerCases) {
  struct Case {
    std::string line;
    const char* want;
  } cases[] = {
      {"  Take the RED-apple!! now  ", "[take][the][red][apple][now]"},
      {"", ""},
      {"?!", ""},
      {"\t\r\n", ""},
      {"a,", "[a]"},
      {"don't", "[don][t]"},
      {"pick-up", "[pick][up]"},
      {"x=1", "[x=1]"},
      {"snake_case", "[snake_case]"},
      {"%score%", "[score]"},
      {"*status*", "[status]"},
      {"a\fb\vc \xC3\x84X", "[a\fb\vc][\xC3\x84x]"},
  };
  for (const Case& c : cases) {
    // The copy is tokenized and then compared with the case's line, to show that tokenizing does
    // not modify its input.
    const std::string line = c.line;
    EXPECT_EQ(c.want, join(tokenizeInput(line))) << c.line;
    EXPECT_EQ(c.line, line) << "the caller's line is not changed";
  }
  EXPECT_EQ(34u, std::string(kDelimiters).size());
}

TEST(Tokenizer, ReusedListsHoldOnlyTheNewLine) {
  WordList words;
  tokenizeInto("one two three", &words);
  // A shorter second line must shrink the list, leaving no words from the first.
  tokenizeInto("Four", &words);
  EXPECT_EQ("[four]", join(words));
}

TEST(Tokenizer, VariantsTakeOneStepThroughTheSynonymTable) {
  // The chain a to b to c checks that variants stop after one step, and "self" checks a word that
  // maps to itself.
  const SynonymTable synonyms{{"get", "take"}, {"a", "b"}, {"b", "c"}, {"self", "self"}};
  EXPECT_EQ((VariantList{"get", "take"}), buildVariants(synonyms, "get"));
  EXPECT_EQ((VariantList{"a", "b"}), buildVariants(synonyms, "a"));
  EXPECT_EQ((VariantList{"self"}), buildVariants(synonyms, "self"));
  EXPECT_EQ((VariantList{"door"}), buildVariants(synonyms, "door"));
}

TEST(Tokenizer, FindDelimiterFindsTheFirstOne) {
  // '_' and '=' are not delimiters, so none is found.
  EXPECT_EQ(std::string::npos, findDelimiter("snake_case=1"));
  EXPECT_EQ(4u, findDelimiter("pick up"));
  EXPECT_EQ(0u, findDelimiter("*status*"));
  // The apostrophe sits at offset 3.
  EXPECT_EQ(3u, findDelimiter("don't"));
}

}  // namespace

}  // namespace thicket
