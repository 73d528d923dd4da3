#include "testrun/explore.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/directive.h"
#include "actions/session.h"
#include "game/game_file.h"
#include "testrun/replay.h"

namespace {

// Notes the endings and the bounds that a replay runs into.
class Outcome : public PlayObserver {
 public:
  void actionRun(const Json::Value& action) override {
    Directive directive;
    if (action.isString() && parseDirective(action.asString(), &directive) &&
        directive.letter == kEndLetter && endings.empty()) {
      endings = action.asString();
    }
  }
  void overlayTested(const Json::Value&, bool) override {}
  void boundReached(Bound) override { bounded = true; }

  std::string endings;   // the first e: run, as in the file
  bool bounded = false;  // a runaway bound stopped something
};

// A game whose start fills `count` variables with one 64 KB value each, and
// whose one command counts up: every state shares those values.
std::string sharedValuesGame(int count) {
  std::string start = R"("s:v0=)" + std::string(64, 'x') + R"(")";
  for (int i = 0; i < 10; ++i) start += R"(, "s:v0=%v0%%v0%")";
  for (int i = 1; i < count; ++i) start += ", \"s:v" + std::to_string(i) + "=%v0%\"";
  return R"({"synonyms": [], "start": [)" + start +
         R"(], "game": {"count": "s:n=%n%1", "": "?"}})";
}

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

  // Replays each walkthrough that report names and checks that it shows
  // what the report says it shows.
  void expectEachWalkthroughShowsItsFinding(const ExploreReport& report) {
    for (const WalkthroughFile& file : report.files) {
      SCOPED_TRACE(file.path);
      const std::size_t named = report.text.find("(" + file.path + ")");
      ASSERT_NE(std::string::npos, named) << report.text;
      const std::size_t begin = report.text.rfind('\n', named) + 1;
      const std::string line = report.text.substr(begin, named - begin);
      Outcome outcome;
      playInput(document, synonyms, file.lines, &outcome);
      if (line.compare(0, 8, "ending: ") == 0) {
        // The ending's text is the last one quoted: a key on its path may be
        // quoted too.
        const std::size_t close = line.rfind('"');
        const std::size_t open = line.rfind('"', close - 1);
        const std::string shown = line.substr(open + 1, close - open - 1);
        EXPECT_EQ(shown, outcome.endings) << line;
      } else if (line.compare(0, 9, "runaway: ") == 0) {
        EXPECT_TRUE(outcome.bounded) << line;
      } else {
        EXPECT_EQ("", outcome.endings) << line;
      }
    }
  }

  std::string text;
  Json::Value document;
  SynonymTable synonyms;
};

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
  const std::string cut = "\"e:" + std::string(57, 'x') + "...\"";
  for (const std::string& shown : {std::string("\"e:\\x1b]0;owned\\x07 \\u202egone\""),
                                   std::string("runaway: 100 nested commands at \"spin \\x1bc\""),
                                   cut}) {
    EXPECT_NE(std::string::npos, report.text.find(shown)) << shown << "\n" << report.text;
  }
  for (char c : report.text) {
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << report.text;
  }
  EXPECT_EQ(std::string::npos, report.text.find("\u202e")) << "the override goes escaped";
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
            first.text.find("ending: game/[lever=down]/leave \"e:You walk out.\" reached"))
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

TEST_F(Explore, SearchStopsAtEachBoundAndSaysWhichWithWhatItFound) {
  // A counter that runs for ever, an ending at the first step, a line that
  // asks questions without end, and a wide state: 150 commands ask a
  // question that has 100 answers to try.
  std::string wide;
  for (int i = 0; i < 150; ++i) wide += ", \"ask" + std::to_string(i) + "\": \"s:x\"";
  std::string tested;
  for (int i = 0; i < 100; ++i) tested += ", {\"*if*\": \"x=v" + std::to_string(i) + "\"}";
  const std::string counter =
      R"({"synonyms": [], "game": {"count": "s:n=%n%1", "quit": "e:Bye.", "": "?"}})";
  const std::string asking =
      R"({"synonyms": [], "game": {"ask": ["s:a", "s:b", "c:ask"], "quit": "e:Bye.", "": "?"}})";
  const std::string widest = R"({"synonyms": [], "game": {"quit": "e:Bye.")" + wide +
                             R"(, "*status*": [{"*if*": "x=none"})" + tested + "]}}";
  struct Case {
    const char* name;
    const std::string& game;
    std::uint64_t maxStates;
    std::uint64_t maxLines;
    std::uint64_t maxMemory;
    const char* summary;  // the search's first lines
  };
  const std::uint64_t kNoBound = std::uint64_t{1} << 40;
  const Case kCases[] = {
      {"states", counter, 50, kNoBound, kNoBound,
       "explore-all: 50 states, 98 lines tried\n"
       "explore-all: stopped at 50 states (--max-states); soft-locks are not searched\n"},
      {"lines", counter, kNoBound, 30, kNoBound,
       "explore-all: 17 states, 30 lines tried\n"
       "explore-all: stopped after 30 lines tried (--max-lines); soft-locks are not searched\n"},
      {"memory", counter, kNoBound, kNoBound, 20000, " states, holding over 20000 bytes (--max-memory); "
       "soft-locks are not searched\n"},
      {"questions", asking, kNoBound, kNoBound, kNoBound,
       "explore-all: 2 states, 2 lines tried\n"
       "explore-all: 1 lines asked more than 100 questions; what follows them is not searched; "
       "soft-locks are not searched\n"},
      {"lines of one state", widest, 1, kNoBound, kNoBound,
       "explore-all: 1 states, 10000 lines tried\n"
       "explore-all: stopped at 1 states (--max-states); soft-locks are not searched\n"
       "explore-all: 1 states had more than 10000 lines to try; the rest were not tried; "
       "soft-locks are not searched\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    load(c.game);
    ExploreOptions options;
    options.all = true;
    options.maxStates = c.maxStates;
    options.maxLines = c.maxLines;
    options.maxMemory = c.maxMemory;
    const ExploreReport report = run(options);
    EXPECT_NE(std::string::npos, report.text.find(c.summary)) << report.text;
    EXPECT_EQ(std::string::npos, report.text.find("soft-lock:")) << report.text;
    if (c.game != widest) {
      EXPECT_NE(std::string::npos, report.text.find("ending: game/quit \"e:Bye.\", fewest lines 1"))
          << report.text;
    }
  }
}

TEST_F(Explore, SearchStatesShareTheirValues) {
  // 20 variables of 64 KB in each of 100 states: 130 MB if each state held
  // its own, one copy when they share.
  load(sharedValuesGame(20));
  ExploreOptions options;
  options.all = true;
  options.maxStates = 100;
  options.maxMemory = 16 << 20;
  const ExploreReport report = run(options);
  EXPECT_EQ(0u, report.text.find("explore-all: 100 states, 100 lines tried\n"
                                 "explore-all: stopped at 100 states (--max-states)"))
      << report.text;
}

TEST_F(Explore, VocabularySaysWhenItWasCut) {
  std::string keys;
  for (std::size_t i = 0; i <= kMaxVocabularyLines; ++i) keys += ", \"k" + std::to_string(i) + "\": \"x\"";
  load(R"({"synonyms": [], "game": {"": "?")" + keys + "}}");
  const Vocabulary vocabulary = gatherVocabulary(document, synonyms);
  EXPECT_EQ(kMaxVocabularyLines, vocabulary.commands.size());
  EXPECT_TRUE(vocabulary.cut);
  ExploreOptions options;
  options.runs = 1;
  options.steps = 1;
  EXPECT_NE(std::string::npos,
            run(options).text.find("explore: vocabulary cut to its first 5000 commands and 5000 "
                                   "answers\n"));
}

}  // namespace

namespace {

TEST_F(Explore, RandomRunsAnswerAPauseWithEnter) {
  load(R"({"synonyms": [], "start": "p:Press Enter.", "game": {"quit": "e:Bye."}})");
  ExploreOptions options;
  options.runs = 1;
  const ExploreReport report = run(options);
  ASSERT_EQ(1u, report.files.size());
  EXPECT_EQ("game.random-ending-1.walkthrough", report.files[0].path);
  EXPECT_EQ("\nquit\n", report.files[0].lines);
}

TEST_F(Explore, TheSearchAnswersAPauseWithEnterAndAQuestionWithAnAnswer) {
  load(R"({"synonyms": [], "start": "p:Press Enter.", "game": {
    "ask": ["p:Ready?", "s:x", "p:Go on.", "s:y"],
    "*status*": [{"*if*": "x=b", "*status*": {"*if*": "y=b", "win": "e:Won."}}]}})");
  ExploreOptions options;
  options.all = true;
  const ExploreReport report = run(options);
  ASSERT_EQ(1u, report.files.size()) << report.text;
  EXPECT_EQ("game.ending-1.walkthrough", report.files[0].path);
  EXPECT_EQ("\nask\n\nb\n\nb\nwin\n", report.files[0].lines);
  EXPECT_NE(std::string::npos, play(report.files[0].lines).find("Won.\n"));
}

TEST_F(Explore, GoalsMakeAQuitCommandNoExcuse) {
  load(R"({"synonyms": [], "start": "s:room=base", "game": {
    "quit": "e:You give up.",
    "climb": "s:room=top",
    "*status*": [{"*if*": "room=base", "win": "e:You win."}]}})");
  ExploreOptions options;
  options.all = true;
  EXPECT_EQ(std::string::npos, run(options).text.find("soft-lock"));
  options.goals = {"win"};
  const ExploreReport report = run(options);
  EXPECT_NE(std::string::npos,
            report.text.find("soft-lock: after \"climb\" (line 1), no goal can be reached "
                             "(game.softlock-1.walkthrough)\n"))
      << report.text;
  EXPECT_NE(std::string::npos, report.text.find("win: fewest lines 1 (game.win.walkthrough)\n"));
  EXPECT_TRUE(report.problems);
}

TEST(EndingWalkthrough, NamesThatAnEarlierExplorationWrote) {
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
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ending, isEndingWalkthrough(walkthroughStem("dir/game.json", "out"), c.name));
  }
}

}  // namespace
