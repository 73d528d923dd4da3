#include "testrun/state_search.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testrun/test_exploration.h"

namespace thicket::testrun {

namespace {

// The exploration fixture, under a suite name of its own for the search of every state.
using StateSearch = Explore;

// A game whose start fills `count` variables with one 64 KB value each, and
// whose one command counts up: every state shares those values.
std::string sharedValuesGame(int count) {
  std::string start = R"("s:v0=)" + std::string(64, 'x') + R"(")";
  for (int i = 0; i < 10; ++i) start += R"(, "s:v0=%v0%%v0%")";
  for (int i = 1; i < count; ++i) start += ", \"s:v" + std::to_string(i) + "=%v0%\"";
  return R"({"synonyms": [], "start": [)" + start +
         R"(], "game": {"count": "s:n=%n%1", "": "?"}})";
}

TEST_F(StateSearch, SearchFindsTheLighthouseEndingInNoMoreLinesThanTheShippedWalkthrough) {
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

TEST_F(StateSearch, SearchFindsTheSoftLockAndTheLineThatCausesIt) {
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

TEST_F(StateSearch, SearchCopiesTheValuesThatDifferBetweenStatesNotAllTheyHold) {
  // 40 variables of 4 KiB each, and lines that change one at a time: 3 to
  // paint and wash, and a count to 10.
  std::string start = R"("s:b=0123456789abcdef")";
  for (int i = 0; i < 8; ++i) start += R"(, "s:b=%b%%b%")";
  for (int i = 0; i < 40; ++i) start += ", \"s:v" + std::to_string(i) + "=" + std::to_string(i) + "%b%\"";
  std::string tick;
  for (int n = 0; n < 10; ++n) {
    tick += (n > 0 ? ", " : "") + std::string(R"({"*if*": "c=)") + std::to_string(n) +
            R"(", "tick": "s:c=)" + std::to_string((n + 1) % 10) + "\"}";
  }
  load(R"({"synonyms": [], "start": [)" + start + R"(, "s:c=0"], "game": {
      "tick": {"*status*": [)" + tick + R"(]},
      "paint": {"0": "s:v0=p%b%", "1": "s:v1=p%b%", "2": "s:v2=p%b%"},
      "wash": {"0": "s:v0=0%b%", "1": "s:v1=1%b%", "2": "s:v2=2%b%"}}})");
  ExploreOptions options;
  options.all = true;
  const ExploreReport report = run(options);
  ASSERT_EQ(80u, report.memory.states) << report.text;
  // Every state holds 40 x 4 KiB; from one to the next, at most the three
  // painted values differ.
  const std::uint64_t held = 40 * 4097;
  EXPECT_LE(report.memory.valueBytesCopied, held + 80 * 3 * 4097);
}

TEST_F(StateSearch, SearchSaysWhenItReachedItsStateBound) {
  load(R"({"synonyms": [], "game": {"count": ["s:n=%n%1"], "": "?"}})");
  ExploreOptions options;
  options.all = true;
  options.maxStates = 50;
  const ExploreReport report = run(options);
  EXPECT_NE(std::string::npos, report.text.find("explore-all: stopped at 50 states")) << report.text;
}

TEST_F(StateSearch, SearchStopsAtEachBoundAndSaysWhichWithWhatItFound) {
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

TEST_F(StateSearch, SearchStatesShareTheirValues) {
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

TEST_F(StateSearch, TheSearchAnswersAPauseWithEnterAndAQuestionWithAnAnswer) {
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

TEST_F(StateSearch, SearchPlaysApartTheLinesWhoseActionReadsTheirRemainder) {
  // "open" and "open door" choose the same action while the door is not
  // there; it keeps its remainder, so only "open door" reaches the win, in
  // the same way whether a c: line or a text reads it. "look" and "l" choose
  // the same action, which reads nothing, and reach the same states.
  struct Case {
    const char* opens;
    const char* counts;
  };
  const Case kCases[] = {{R"(["s:tried=%remainder%"])", "9 states, 56 lines tried"},
                         {R"(["c:try %REMAINDER%"])", "5 states, 28 lines tried"}};
  for (const Case& c : kCases) {
    const char* opens = c.opens;
    SCOPED_TRACE(opens);
    load(std::string(R"({"synonyms": [{"word": "look", "subs": ["l"]}], "game": {
      "open": )") + opens + R"(, "look": "s:looked=yes",
      "try": {"door": "s:tried=door"},
      "*status*": [{"*if*": "x=1", "open": {"door": "Shut."}},
                   {"*if*": "tried=door",
                    "*status*": {"*if*": "looked=yes", "win": "e:Won."}}]}})");
    ExploreOptions options;
    options.all = true;
    const ExploreReport report = run(options);
    EXPECT_NE(std::string::npos, report.text.find("\"e:Won.\", fewest lines 3")) << report.text;
    EXPECT_EQ(0u, report.text.find(std::string("explore-all: ") + c.counts)) << report.text;
    expectEachWalkthroughShowsItsFinding(report);
  }
}

}  // namespace

}  // namespace thicket::testrun
