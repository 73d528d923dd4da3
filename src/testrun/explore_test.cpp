#include "testrun/explore.h"

#include <string>

#include <gtest/gtest.h>

#include "game/game_file.h"
#include "testrun/replay.h"

namespace {

class Explore : public testing::Test {
 protected:
  void load(const std::string& game) {
    text = game;
    std::string err;
    ASSERT_TRUE(loadGameText(text, &document, synonyms, &err)) << err;
  }
  ExploreReport run(const ExploreOptions& options) {
    return explore(document, synonyms, "game.json", text, options);
  }
  // What thicket prints when it plays lines.
  std::string play(const std::string& lines) {
    return playInput(document, synonyms, lines, nullptr).output;
  }

  std::string text;
  Json::Value document;
  SynonymTable synonyms;
};

TEST_F(Explore, VocabularyHoldsKeyPathsSynonymsAndTestedValues) {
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

TEST_F(Explore, RandomPlayFindsTheEndingTheSameWayForTheSameSeed) {
  load(R"({"synonyms": [], "game": {"look": "A room.", "north": "A wall.", "pull": {"lever": "s:lever=down"},
           "*status*": {"*if*": "lever=down", "leave": "e:You walk out."}}})");
  ExploreOptions options;
  options.runs = 20;
  options.steps = 30;
  const ExploreReport first = run(options);
  EXPECT_EQ(first.text, run(options).text);
  EXPECT_FALSE(first.problems);
  EXPECT_NE(std::string::npos,
            first.text.find("ending: game/*status*/leave \"e:You walk out.\" reached"))
      << first.text;
  ASSERT_FALSE(first.files.empty());
  EXPECT_EQ("game.random-ending-1.walkthrough", first.files[0].path);
  const std::string output = play(first.files[0].lines);
  EXPECT_NE(std::string::npos, output.find("You walk out.")) << first.files[0].lines;
  options.seed = 2;
  EXPECT_NE(first.text, run(options).text) << "another seed plays other lines";
}

TEST_F(Explore, RandomPlayFindsASelfLoopingCommandWithAWalkthroughThatShowsIt) {
  load(R"({"synonyms": [], "game": {"look": "A room.", "spin": ["Round.", "c:spin"]}})");
  ExploreOptions options;
  options.runs = 5;
  options.steps = 10;
  options.outDir = "out";
  const ExploreReport report = run(options);
  EXPECT_TRUE(report.problems);
  EXPECT_NE(std::string::npos, report.text.find("runaway: 100 nested commands at \"spin\""))
      << report.text;
  ASSERT_EQ(1u, report.files.size());
  EXPECT_EQ("out/game.random-runaway-1.walkthrough", report.files[0].path);
  // The shortest playthrough that shows it is the loop typed once.
  EXPECT_EQ("spin\n", report.files[0].lines);
}

TEST_F(Explore, SearchFindsTheLighthouseEndingInNoMoreLinesThanTheShippedWalkthrough) {
  std::string game;
  ASSERT_TRUE(readGameText(THICKET_SOURCE_DIR "/examples/lighthouse.json", &game));
  load(game);
  ExploreOptions options;
  options.all = true;
  const ExploreReport report = run(options);
  EXPECT_FALSE(report.problems) << report.text;
  std::string shipped;
  ASSERT_TRUE(readGameText(THICKET_SOURCE_DIR "/examples/lighthouse.walkthrough", &shipped));
  const std::string won = "The light is burning again.";
  ASSERT_NE(std::string::npos, play(shipped).find(won));
  // One ending is quitting; the other, winning, is the one the shipped
  // walkthrough shows.
  int wins = 0;
  for (const WalkthroughFile& file : report.files) {
    if (play(file.lines).find(won) == std::string::npos) continue;
    ++wins;
    EXPECT_LE(std::count(file.lines.begin(), file.lines.end(), '\n'),
              std::count(shipped.begin(), shipped.end(), '\n'))
        << file.lines;
  }
  EXPECT_EQ(1, wins) << report.text;
}

TEST_F(Explore, SearchFindsTheSoftLockAndTheLineThatCausesIt) {
  load(R"({"synonyms": [], "game": {
      "break": {"key": ["s:broken=yes", "Snap."]},
      "*status*": {"*if*": "broken=", "take": {"key": ["s:key=held", "Taken."]},
                   "*status*": {"*if*": "key=held", "open": {"door": "e:You are free."}}}}})");
  ExploreOptions options;
  options.all = true;
  const ExploreReport report = run(options);
  EXPECT_TRUE(report.problems);
  EXPECT_NE(std::string::npos,
            report.text.find("soft-lock: after \"break key\" (line 1), no ending can be reached "
                             "(game.softlock-1.walkthrough)\n"))
      << report.text;
  bool found = false;
  for (const WalkthroughFile& file : report.files) {
    if (file.path == "game.softlock-1.walkthrough") {
      found = true;
      EXPECT_EQ("break key\n", file.lines);
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(Explore, SearchSaysWhenItReachedItsStateBound) {
  load(R"({"synonyms": [], "game": {"count": ["s:n=%n%1"], "": "?"}})");
  ExploreOptions options;
  options.all = true;
  options.maxStates = 50;
  const ExploreReport report = run(options);
  EXPECT_NE(std::string::npos, report.text.find("explore-all: stopped at 50 states")) << report.text;
}

}  // namespace
