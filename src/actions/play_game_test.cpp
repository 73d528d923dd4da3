/*
 * Tests the game loop, both whole and step by step, on a small game whose "quit" ends play through
 * an e: directive.
 */
#include "actions/play_game.h"

#include <string>

#include <gtest/gtest.h>

#include "actions/test_session.h"

namespace thicket {

namespace {

TEST(PlayGame, RunsStartThenLinesUntilTheEndThenEnd) {
  struct Case {
    const char* input;
    const char* want;
  };
  // Each line read follows a "\n-> " prompt. After "quit" the loop stops, so the last "look" is
  // never read, but "end" still runs.
  const Case kCases[] = {
      {"look\nquit\nlook\n", "Hello.\n\n-> \nA room.\n\n-> \nBye.\nThe end.\n"},
      {"look\n", "Hello.\n\n-> \nA room.\n\n-> \nThe end.\n"},
      {"", "Hello.\n\n-> \nThe end.\n"},
  };
  const std::string game = R"({"synonyms": [], "start": "Hello.", "end": "The end.",
      "game": {"look": "A room.", "quit": "e:Bye."}})";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    TestSession t;
    t.load(game);
    t.type(c.input);
    playGame(t.session);
    EXPECT_EQ(c.want, t.output());
  }
}

TEST(PlayGame, StepsPlayOneLineEachUntilInputEnds) {
  TestSession t;
  t.load(R"({"synonyms": [], "start": "Hello.", "end": "The end.",
      "game": {"look": "A room.", "quit": "e:Bye."}})");
  t.type("look\nquit\n");
  startGame(t.session);
  EXPECT_EQ("Hello.\n", t.output());
  EXPECT_TRUE(playLine(t.session));
  EXPECT_EQ("\n-> \nA room.\n", t.output());
  EXPECT_TRUE(t.session.running);
  EXPECT_TRUE(playLine(t.session));
  EXPECT_FALSE(t.session.running);  // ended by its e:, not by input
  // With the input used up, this call still prints a prompt, as the output below shows. It then
  // finds the end of input and returns false.
  EXPECT_FALSE(playLine(t.session));
  endGame(t.session);
  EXPECT_EQ("\n-> \nBye.\n\n-> \nThe end.\n", t.output());
}

}  // namespace

}  // namespace thicket
