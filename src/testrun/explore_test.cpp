/*
 * Runs exploration over small games loaded as JSON and checks the report text: which endings it
 * finds and which it must not, how it escapes what a terminal would act on, when it says the
 * vocabulary was cut, how goals turn a reachable quit into a soft-lock, and which file names count
 * as walkthroughs an earlier exploration wrote.
 */
#include "testrun/explore.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testrun/test_exploration.h"

namespace thicket::testrun {

namespace {

TEST_F(Explore, EveryWalkthroughReplaysToWhatItShowsOnAHostileGame) {
  // Keys that no typed line carries lead to endings that typed lines cannot
  // reach; the 1023 bytes that the long key's line is cut to lead to another.
  load(R"({"synonyms": [], "game": {
      "spin": "c:spin", "new": "s:x", "line": "Line.", "nul": "Nul.", "break": "s:broken=yes",
      "*status*": {"*if*": "broken=",
        ")" + std::string(1100, 'a') + R"(": "e:Long key.", ")" + std::string(1023, 'a') +
       R"(": "e:Cut key.", "nul\u0000key": "e:Nul key.", "new\nline": "e:Line key.",
        ")" + std::string(600, 'b') + R"(": {")" + std::string(604, 'c') + R"(": "e:Long path."},
        "*status*": {"*if*": "x=y", "win": "e:Won."}}}})");
  ExploreOptions options;
  options.all = true;
  options.runs = 300;
  options.steps = 6;
  const ExploreReport report = run(options);
  // These four endings must be absent, while the cut key, the win, the runaway and the soft-lock
  // below must each appear.
  for (const char* never : {"Long key.", "Nul key.", "Line key.", "Long path."}) {
    EXPECT_EQ(std::string::npos, report.text.find(never)) << report.text;
  }
  for (const char* found : {"\"e:Cut key.\"", "\"e:Won.\"", "runaway: 100 nested commands at \"spin\"",
                            "soft-lock: after \"break\""}) {
    EXPECT_NE(std::string::npos, report.text.find(found)) << found << "\n" << report.text;
  }
  expectEachWalkthroughShowsItsFinding(report);
}

TEST_F(Explore, ReportsEscapeWhatATerminalWouldActOn) {
  // A title-setting sequence, a terminal reset (a word a line can type), a
  // bidirectional override, and a long text cut before a two-byte character
  // rather than inside it.
  load(R"({"synonyms": [], "game": {
      "title": "e:\u001b]0;owned\u0007 \u202egone", "spin": {"\u001bc": "c:spin \u001bc"},
      "long": "e:)" + std::string(57, 'x') + R"(\u00e9 tail"}})");
  ExploreOptions options;
  options.all = true;
  const ExploreReport report = run(options);
  // "e:" plus 57 x is 59 bytes, and the two-byte é would end at byte 61, so the shown text stops
  // before it.
  const std::string cut = "\"e:" + std::string(57, 'x') + "...\"";
  for (const std::string& shown : {std::string("\"e:\\x1b]0;owned\\x07 \\u202egone\""),
                                   std::string("runaway: 100 nested commands at \"spin \\x1bc\""),
                                   cut}) {
    EXPECT_NE(std::string::npos, report.text.find(shown)) << shown << "\n" << report.text;
  }
  // Every byte must be a newline or at least 0x20, so no control byte reaches the terminal; bytes
  // from 0x80 up still pass, which is why the override is checked on its own below.
  for (char c : report.text) {
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << report.text;
  }
  EXPECT_EQ(std::string::npos, report.text.find("\u202e")) << "the override goes escaped";
}

TEST_F(Explore, VocabularySaysWhenItWasCut) {
  std::string keys;
  // The loop runs to kMaxVocabularyLines inclusive, so there is one key more than the cap, and
  // gathering must stop at the cap.
  for (std::size_t i = 0; i <= kMaxVocabularyLines; ++i) keys += ", \"k" + std::to_string(i) + "\": \"x\"";
  load(R"({"synonyms": [], "game": {"": "?")" + keys + "}}");
  const Vocabulary vocabulary = gatherVocabulary(game.document(), synonyms);
  EXPECT_EQ(kMaxVocabularyLines, vocabulary.commands.size());
  EXPECT_TRUE(vocabulary.cut);
  ExploreOptions options;
  options.runs = 1;
  options.steps = 1;
  EXPECT_NE(std::string::npos,
            run(options).text.find("explore: vocabulary cut to its first 5000 commands and 5000 "
                                   "answers\n"));
}

TEST_F(Explore, GoalsMakeAQuitCommandNoExcuse) {
  load(R"({"synonyms": [], "start": "s:room=base", "game": {
    "quit": "e:You give up.",
    "climb": "s:room=top",
    "*status*": [{"*if*": "room=base", "win": "e:You win."}]}})");
  ExploreOptions options;
  options.all = true;
  // Without goals, "quit" still ends the game after "climb", so no soft-lock is reported; with
  // "win" as the only goal, "climb" leaves the room where the status holds "win" and nothing sets
  // it back.
  EXPECT_EQ(std::string::npos, run(options).text.find("soft-lock"));
  options.goals = {"win"};
  const ExploreReport report = run(options);
  EXPECT_NE(std::string::npos,
            report.text.find("soft-lock: after \"climb\" (line 1), no goal can be reached "
                             "(game.softlock-1.walkthrough)\n"))
      << report.text;
  // Typing "win" in the starting room wins, so the shortest win is one line.
  EXPECT_NE(std::string::npos, report.text.find("win: fewest lines 1 (game.win.walkthrough)\n"));
  EXPECT_TRUE(report.problems);
}

TEST_F(Explore, NamesThatAnEarlierExplorationWrote) {
  struct Case {
    const char* name;
    bool ending;
  };
  const Case kCases[] = {
      {"game.ending-1.walkthrough", true},   {"game.ending-12.walkthrough", true},
      {"game.random-ending-3.walkthrough", true}, {"game.win.walkthrough", true},
      {"game.random-win.walkthrough", true}, {"game.ending-.walkthrough", false},
      {"game.ending-1x.walkthrough", false}, {"game.softlock-1.walkthrough", false},
      {"other.ending-1.walkthrough", false}, {"game.ending-1.transcript", false},
      {"game.output-1.walkthrough", false},
  };
  // The stem of "dir/game.json" is "game"; the cases accept ending-N, random-ending-N, win and
  // random-win under that stem with the .walkthrough extension, and N must be digits only.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ending, isEndingWalkthrough(walkthroughStem("dir/game.json", "out"), c.name));
  }
}

}  // namespace

}  // namespace thicket::testrun
