#include "testrun/random_search.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testrun/test_exploration.h"

namespace thicket::testrun {

namespace {

// The exploration fixture, under a suite name of its own for random play.
using RandomSearch = Explore;

TEST_F(RandomSearch, RandomPlayFindsTheEndingTheSameWayForTheSameSeed) {
  load(R"({"synonyms": [], "game": {"look": "A room.", "north": "A wall.", "pull": {"lever": "s:lever=down"},
           "*status*": {"*if*": "lever=down", "leave": "e:You walk out."}}})");
  ExploreOptions options;
  options.runs = 20;
  options.steps = 30;
  const ExploreReport first = run(options);
  EXPECT_EQ(first.text, run(options).text);
  EXPECT_FALSE(first.problems);
  EXPECT_NE(std::string::npos,
            first.text.find("ending: game/[lever=down]/leave \"e:You walk out.\" reached"))
      << first.text;
  ASSERT_FALSE(first.files.empty());
  EXPECT_EQ("game.random-ending-1.walkthrough", first.files[0].path);
  const std::string output = play(first.files[0].lines);
  EXPECT_NE(std::string::npos, output.find("You walk out.")) << first.files[0].lines;
  options.seed = 2;
  EXPECT_NE(first.text, run(options).text) << "another seed plays other lines";
}

TEST_F(RandomSearch, RandomPlayFindsASelfLoopingCommandWithAWalkthroughThatShowsIt) {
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

TEST_F(RandomSearch, RandomRunsAnswerAPauseWithEnter) {
  load(R"({"synonyms": [], "start": "p:Press Enter.", "game": {"quit": "e:Bye."}})");
  ExploreOptions options;
  options.runs = 1;
  const ExploreReport report = run(options);
  ASSERT_EQ(1u, report.files.size());
  EXPECT_EQ("game.random-ending-1.walkthrough", report.files[0].path);
  EXPECT_EQ("\nquit\n", report.files[0].lines);
}

TEST_F(RandomSearch, RandomRunsWithGoalsShowWhereMostRunsWentOnWithoutOne) {
  // After "climb" in the dark no run can win; without a goal reached by any
  // run, the goal's own lines say all, and nothing more is shown.
  const std::string game = R"({"synonyms": [], "start": "s:room=base", "game": {
    "climb": "s:room=top",
    "*status*": [{"*if*": "lamp=lit", "*status*": {"*if*": "room=top", "pull": "e:WIN"}},
                 {"*if*": "room=base", "light": "s:lamp=lit"},
                 {"*if*": "room=top", "down": "%s"}]}})";
  struct Case {
    const char* down;  // what "down" does at the top
    bool shown;
  };
  const Case kCases[] = {{"s:room=base", false}, {"Too dark.", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.down);
    std::string text = game;
    text.replace(text.find("%s"), 2, c.down);
    load(text);
    ExploreOptions options;
    options.runs = 40;
    options.steps = 8;
    options.goals = {"WIN"};
    const ExploreReport report = run(options);
    const std::size_t at =
        report.text.find("soft-lock: maybe after \"climb\" (line 1): no goal reached in ");
    EXPECT_EQ(c.shown, at != std::string::npos) << report.text;
    EXPECT_FALSE(report.problems) << report.text;
    if (!c.shown) continue;
    const auto file =
        std::find_if(report.files.begin(), report.files.end(), [](const WalkthroughFile& f) {
          return f.path == "game.random-softlock-1.walkthrough";
        });
    ASSERT_NE(report.files.end(), file) << report.text;
    EXPECT_EQ("climb\n", file->lines);
  }
}

TEST_F(RandomSearch, RandomRunsStopAtTheirMemoryBoundAndSaySo) {
  // A game that never ends: a run keeps every line it types until its steps
  // run out, and the walkthroughs it finds.
  load(R"({"synonyms": [], "game": {"look": "A room.", "spin": "c:spin"}})");
  ExploreOptions options;
  options.runs = 3;
  options.steps = 1000000;
  options.maxMemory = 16 << 10;
  const ExploreReport report = run(options);
  EXPECT_NE(std::string::npos,
            report.text.find("explore: stopped in run 1, holding over 16384 bytes (--max-memory)\n"))
      << report.text;
  // What it found before the bound is reported, with its walkthrough.
  EXPECT_NE(std::string::npos, report.text.find("runaway: 100 nested commands at \"spin\""))
      << report.text;
  expectEachWalkthroughShowsItsFinding(report);
  const std::size_t typed = std::stoul(report.text.substr(report.text.find("seed 1: ") + 8));
  EXPECT_LT(typed, options.maxMemory);
}

}  // namespace

}  // namespace thicket::testrun
