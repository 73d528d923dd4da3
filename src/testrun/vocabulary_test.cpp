#include "testrun/vocabulary.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"

namespace thicket::testrun {

namespace {

class VocabularyTest : public testing::Test {
 protected:
  void load(const std::string& text) {
    std::string err;
    ASSERT_TRUE(game.loadBytes(text, &err)) << err;
  }

  Game game;
  const Document& document = game.document();
  const SynonymTable& synonyms = game.synonyms();
};

TEST_F(VocabularyTest, HoldsKeyPathsSynonymsAndTestedValues) {
  load(R"({"synonyms": [{"word": "look", "subs": ["l"]}],
           "game": {"look": {"": "x", "up": "y"}, "dial": ["s:code", "c:try"],
                    "try": {"*status*": [{"*if*": "code=42", "door": "z"}, {"*if*": "x=%y%"}]},
                    "": "?", "gone": null}})");
  const Vocabulary vocabulary = gatherVocabulary(document, synonyms);
  std::string commands;
  for (const std::string& line : vocabulary.commands) commands += line + "|";
  EXPECT_EQ("dial|l|look|look up|try|try door|", commands);
  ASSERT_EQ(1u, vocabulary.answers.size());
  EXPECT_EQ("42", vocabulary.answers[0]);
}

TEST_F(VocabularyTest, HoldsOnlyLinesThatATypedLineCarriesWhole) {
  // Each key either reaches the game as typed, or is left out.
  const std::string a1023(1023, 'a');
  const std::string b600(600, 'b');
  load(R"({"synonyms": [{"word": "look", "subs": ["peer\u0000x"]}], "game": {
      ")" + std::string(1100, 'a') + R"(": "e:Long key.", ")" + a1023 + R"(": "e:Cut key.",
      "nul\u0000key": "e:Nul key.", "new\nline": "e:Line key.", "cr\r": "e:CR key.",
      "cr\r mid": "Fine.", ")" + b600 + R"(": {")" + std::string(604, 'c') + R"(": "e:Long path.",
      "d": "Short path."}, "*status*": {"*if*": "x=\u0000", "look": "e:Seen."}}})");
  const Vocabulary vocabulary = gatherVocabulary(document, synonyms);
  std::vector<std::string> want{a1023, b600, b600 + " d", "look"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, vocabulary.commands);
  EXPECT_TRUE(vocabulary.answers.empty());
  // The long key, the NUL key, the line key, the CR key, the key whose CR
  // and blank split it in two words, the long path, the synonym with a NUL
  // and the answer that is a NUL.
  EXPECT_EQ(8u, vocabulary.untypable);
  EXPECT_FALSE(vocabulary.cut);
}

TEST_F(VocabularyTest, AnswersCompleteTheCommandLinesThatAQuestionIsPassedTo) {
  // An answer given to "c:answer %answer%" goes on through the command
  // tree: the words under "answer" are answers, in any overlay, and through
  // a synonym of the c: line's words. A reference inside a word, or a c:
  // line without one, adds none.
  load(R"({"synonyms": [{"word": "answer", "subs": ["reply"]}],
           "start": "c:reply %x%",
           "game": {"ask": ["s:x", "c:answer %x%", "c:say%x%", "c:answer now"],
                    "*status*": {"*if*": "asking=1", "answer": {"yes": "y", "no": "n", "": "?"}},
                    "say": {"hi": "h"}}})");
  const Vocabulary vocabulary = gatherVocabulary(document, synonyms);
  EXPECT_EQ((std::vector<std::string>{"1", "no", "yes"}), vocabulary.answers);
}

}  // namespace

}  // namespace thicket::testrun
