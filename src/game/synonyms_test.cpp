/*
 * Tests loadSynonyms on parsed texts, checking the table it builds and the message of each fault.
 * Also tests that SynonymTable finds every substitute by its hash after growth, also in a copy
 * that outlives its cleared original.
 */
#include "game/synonyms.h"

#include <string>

#include <gtest/gtest.h>

#include "game/command_tree.h"
#include "game/document.h"
#include "game/game_file.h"

namespace thicket {

namespace {

struct SynonymResult {
  bool ok;
  std::string err;
  SynonymTable table;
};

// Every text here must parse as JSON, so any fault comes from loadSynonyms alone.
SynonymResult synonyms(const std::string& text) {
  Document document;
  if (!document.read(text)) {
    // A top level that is no object is read through JsonCpp.
    Json::Value parsed;
    std::string err;
    EXPECT_TRUE(parseGameText(text, &parsed, &err)) << err;
    document.convert(parsed, text);
  }
  SynonymResult result;
  result.ok = loadSynonyms(document, result.table, &result.err);
  return result;
}

// Expected: "grab" ends with steal, the later word; 7, true and 8 become "7", "true" and "8"; "c"
// maps to "b" with no chaining to "a"; "keep" with no subs adds nothing, leaving seven entries.
TEST(Synonyms, FillsTheTableLowerCasedLastWins) {
  const SynonymResult r = synonyms(R"({"Synonyms":[
      {"Word":"Take","SUBS":["GET","Grab"]},
      {"word":"steal","subs":["grab"]},
      {"word":7,"subs":[true, 8]},
      {"word":"a","subs":["b"]},{"word":"b","subs":["c"]},
      {"word":"same","subs":["same"]},
      {"word":"keep","subs":[]}]})");
  ASSERT_TRUE(r.ok) << r.err;
  const SynonymTable want{{"get", "take"}, {"grab", "steal"}, {"true", "7"}, {"8", "7"},
                          {"b", "a"},      {"c", "b"},        {"same", "same"}};
  EXPECT_EQ(want, r.table);
}

// A hundred entries grow the slots from 16 to 256, the smallest power of two that 100 fills at
// most half; the copy is made in a lambda and outlives the cleared original, so its lookups rest
// on its own storage.
TEST(Synonyms, EveryWordIsFoundByItsHashAlsoInACopy) {
  SynonymTable table;
  for (int i = 0; i < 100; ++i) table["s" + std::to_string(i)] = "w" + std::to_string(i);
  table["s7"] = "later";
  const SynonymTable copy = [&table] {
    SynonymTable made(table);
    return made;
  }();
  table.clear();
  EXPECT_EQ(nullptr, table.wordOf("s1", hashKey("s1")));
  ASSERT_EQ(100u, copy.size());
  for (int i = 0; i < 100; ++i) {
    const std::string substitute = "s" + std::to_string(i);
    const std::string* word = copy.wordOf(substitute, hashKey(substitute));
    ASSERT_NE(nullptr, word) << substitute;
    EXPECT_EQ(i == 7 ? "later" : "w" + std::to_string(i), *word);
  }
  EXPECT_EQ(nullptr, copy.wordOf("w1", hashKey("w1"))) << "a word is no substitute";
  EXPECT_EQ(nullptr, copy.wordOf("s", hashKey("s")));
}

// The word is checked with the subs, so an empty word with empty subs still fails, and one bad
// substitute after a good one fails the whole load.
TEST(Synonyms, ReportsEachFaultWithItsMessage) {
  struct Case {
    const char* text;
    const char* err;
  } cases[] = {
      {"{}", kSynonymsNotArray},
      {"null", kSynonymsNotArray},
      {R"({"synonyms":{}})", kSynonymsNotArray},
      {R"({"synonyms":[null]})", kInvalidSynonymEntry},
      {R"({"synonyms":["take"]})", kInvalidSynonymEntry},
      {R"({"synonyms":[[1]]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":"take"}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":"take","subs":"get"}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":"","subs":[]}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"subs":["get"]}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":["take"],"subs":["get"]}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":"take","subs":[""]}]})", kInvalidSynonym},
      {R"({"synonyms":[{"word":"take","subs":[null]}]})", kInvalidSynonym},
      {R"({"synonyms":[{"word":"take","subs":[{}]}]})", kInvalidSynonym},
      {R"({"synonyms":[{"word":"take","subs":["get", ""]}]})", kInvalidSynonym},
  };
  for (const Case& c : cases) {
    const SynonymResult r = synonyms(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(c.err, r.err) << c.text;
  }
}

}  // namespace

}  // namespace thicket
