/*
 * Loads small games from JSON text and checks the words gameVocabulary offers, joined in sorted
 * order with a blank after each.
 */
#include "driver/vocabulary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"

namespace thicket::driver {

namespace {

// The vocabulary of a game given as text, each word followed by a blank.
std::string vocabularyOf(const std::string& game) {
  Game loaded;
  std::string err;
  // A game that does not load gives text that no expected vocabulary matches, so the failure shows
  // in the comparison.
  if (!loaded.loadBytes(game, &err)) return "not loaded: " + err;
  std::string text;
  for (const std::string& word : gameVocabulary(loaded.document(), loaded.synonyms())) {
    text += word + " ";
  }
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
           "*status*": {"*if*": "c=d", "listen": "y"}}], "take": "z"}})",
       "listen look take "},
      {"synonyms and their words",
       R"({"synonyms": [{"word": "take", "subs": ["grab", "pick up"]}], "game": {}})",
       "grab pick take up "},
      {"no game", R"({"synonyms": []})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, vocabularyOf(c.game));
  }
}

TEST(Vocabulary, LeavesOutWhatMatchingNeverReads) {
  struct Case {
    const char* what;
    const char* game;
    const char* want;
  } cases[] = {
      {"an array nested in an overlay array",
       R"({"synonyms": [], "game": {"*status*": [[{"*if*": "a", "hidden": "x"}],
           {"*if*": "b=1", "seen": "y"}, "text", 3]}})",
       "seen "},
      {"an overlay whose condition is missing, an array, an object, or can hold no \"=\"",
       R"({"synonyms": [], "game": {"*status*": [{"never": "x"}, {"*if*": ["a"], "nor": "y"},
           {"*if*": {}, "neither": "z"}, {"*if*": 1, "once": "w"}, {"*if*": "a=1", "seen": "v"}]}})",
       "seen "},
      {"a member that is null", R"({"synonyms": [], "game": {"gone": null, "here": {"too": null}}})",
       "here "},
      {"a key with a NUL, and what is under it",
       R"({"synonyms": [{"word": "get", "subs": ["x\u0000y"]}],
           "game": {"a\u0000b": {"under": "x"}, "c": "y"}})",
       "c get "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, vocabularyOf(c.game));
  }
}

TEST(Vocabulary, OffersOnlyKeysATypedLineCanCarry) {
  const std::string longest(1023, 'a');
  const std::string tooLong(1024, 'b');
  // The 1024-byte key and synonym text are dropped, along with "under"; the 1023-byte key is kept.
  const std::string game = R"({"synonyms": [{"word": "take", "subs": [")" + tooLong +
                           R"("]}], "game": {")" + longest + R"(": "x", ")" + tooLong +
                           R"(": {"under": "y"}}})";
  EXPECT_EQ(longest + " take ", vocabularyOf(game));
}

}  // namespace

}  // namespace thicket::driver
