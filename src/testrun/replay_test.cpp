#include "testrun/replay.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_file.h"

namespace {

std::string joined(const std::vector<std::string>& turns) {
  std::string text;
  for (const std::string& turn : turns) text += "[" + turn + "]";
  return text;
}

TEST(SplitTurns, CutsAtEachPromptFollowedByItsLineFeed) {
  struct Case {
    const char* output;
    const char* want;
  };
  const Case kCases[] = {
      {"", "[]"},
      {"Hi.\n\n-> \nA room.\n\n-> \nBye.\n", "[Hi.\n\n][\nA room.\n\n][\nBye.\n]"},
      {"\n-> \n\n-> \n", "[\n][\n\n][\n]"},
      {"a -> \nb\n-> x\n", "[a -> \nb\n-> x\n]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(c.want, joined(splitTurns(c.output)));
  }
}

class Replay : public testing::Test {
 protected:
  void load(const std::string& text) {
    std::string err;
    ASSERT_TRUE(loadGameText(text, &document, synonyms, &err)) << err;
  }
  Json::Value document;
  SynonymTable synonyms;
};

TEST_F(Replay, PlaysAsThicketAndNumbersTheLinesRead) {
  load(R"({"synonyms": [], "start": "Hi.", "game": {"look": "A room.", "wait": "p:Press Enter.",
           "name": ["Name?", "s:name", "Hello %name%."]}})");
  const Playthrough played =
      playInput(document, synonyms, "\nlook\r\nwait\nskipped\nname\n\nAnn", nullptr);
  EXPECT_EQ(
      "Hi.\n\n-> \nA room.\n\n-> \nPress Enter.\n\n-> \nName?\n\n-> \nHello Ann.\n\n-> \n",
      played.output);
  std::string typed;
  for (const TypedLine& line : played.typed) typed += std::to_string(line.number) + line.text + " ";
  EXPECT_EQ("2look 3wait 5name 7Ann ", typed);
}

TEST_F(Replay, NamesTheFirstTypedLineWhoseAnswerDiffers) {
  // The recorded game asked for a number after "open"; the new one does not,
  // so the number is read as a command, yet "open" is named.
  const std::string recorded =
      "Hi.\n\n-> \nA room.\n\n-> \nWhat number?\n\n-> \nIt opens.\n\n-> \n";
  load(R"({"synonyms": [], "start": "Hi.", "game": {"look": "A room.", "open": "It is stuck.",
           "": "What?"}})");
  const Playthrough played = playInput(document, synonyms, "look\nopen\n1234\n", nullptr);
  EXPECT_EQ(
      "line 2: open\n"
      "--- walk.transcript\n"
      "+++ actual\n"
      " -> open\n"
      "-What number?\n"
      "+It is stuck.\n"
      " \n",
      describeDifference(recorded, played, "walk.transcript"));
  EXPECT_EQ("", describeDifference(played.output, played, "walk.transcript"));
}

TEST_F(Replay, NamesTheStartAndTheEndOfInput) {
  load(R"({"synonyms": [], "start": "Hi.", "end": "Bye.", "game": {"look": "A room."}})");
  const Playthrough played = playInput(document, synonyms, "look\n", nullptr);
  EXPECT_EQ("at the start, before the first typed line\n--- t\n+++ actual\n-Hello.\n+Hi.\n \n",
            describeDifference("Hello.\n\n-> \nA room.\n\n-> \nBye.\n", played, "t"));
  EXPECT_EQ("at the end of input, after the last typed line\n--- t\n+++ actual\n -> \n-Ciao.\n+Bye.\n",
            describeDifference("Hi.\n\n-> \nA room.\n\n-> \nCiao.\n", played, "t"));
}

}  // namespace
