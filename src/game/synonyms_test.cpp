#include "game/synonyms.h"

#include <string>

#include <gtest/gtest.h>

#include "game/game_file.h"
#include "game/normalize.h"

namespace {

struct SynonymResult {
  bool ok;
  std::string err;
  SynonymTable table;
};

SynonymResult synonyms(const std::string& text) {
  Json::Value document;
  std::string err;
  EXPECT_TRUE(parseGameText(text, &document, &err)) << err;
  normalizeKeys(document);
  SynonymResult result;
  result.ok = loadSynonyms(document, result.table, &result.err);
  return result;
}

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
