#include "driver/vocabulary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_file.h"

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += word + " ";
  return text;
}

TEST(Vocabulary, GathersTheWordsOfKeysOverlaysAndSynonyms) {
  struct Case {
    const char* what;
    const char* game;
    const char* want;
  } cases[] = {
      {"keys at every level", R"({"synonyms": [], "game": {"Open": {"door": "x", "": "y"}}})",
       "door open "},
      {"overlays, as an array or an object",
       R"({"synonyms": [], "game": {"*status*": [{"*if*": "a=b", "look": "x",
           "*status*": {"*if*": "c", "listen": "y"}}], "take": "z"}})",
       "listen look take "},
      {"synonyms and their words",
       R"({"synonyms": [{"word": "take", "subs": ["grab", "pick up"]}], "game": {}})",
       "grab pick take up "},
      {"no game", R"({"synonyms": []})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json::Value document;
    SynonymTable synonyms;
    std::string err;
    ASSERT_TRUE(loadGameText(c.game, &document, synonyms, &err)) << err;
    EXPECT_EQ(c.want, joined(gameVocabulary(document, synonyms)));
  }
}

}  // namespace
