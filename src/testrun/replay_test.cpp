/*
 * Tests for replaying walkthroughs, against small games loaded from JSON text: how splitTurns cuts
 * output at prompts, how playInput numbers the lines it reads, counts unread input and stops at
 * its output bound, and how describeDifference names the first differing turn and writes its diff.
 * Most tests walk a table of cases, with SCOPED_TRACE naming the failing case.
 */
#include "testrun/replay.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"

namespace thicket::testrun {

namespace {

// Brackets around each turn make turn bounds and empty turns visible, so that "" splits into one
// empty turn, "[]".
std::string joined(const std::vector<std::string>& turns) {
  std::string text;
  for (const std::string& turn : turns) text += "[" + turn + "]";
  return text;
}

class Replay : public testing::Test {
 protected:
  void load(const std::string& text) {
    std::string err;
    // Game::Text::kKeep is the loading that playInput's header asks for when an observer reads the
    // document's values; a load that fails stops the test with the loader's message.
    ASSERT_TRUE(game.loadBytes(text, &err, Game::Text::kKeep)) << err;
  }
  Game game;
};

TEST_F(Replay, CutsAtEachPromptFollowedByItsLineFeed) {
  struct Case {
    const char* output;
    const char* want;
  };
  // Each turn after the first begins with the line feed written after its prompt, so "Hi.\n\n->
  // \nA room." gives "[Hi.\n\n]" then "[\nA room.\n\n]"; "-> " without a line feed before it is no
  // prompt.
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

TEST_F(Replay, PlaysAsThicketAndNumbersTheLinesRead) {
  load(R"({"synonyms": [], "start": "Hi.", "game": {"look": "A room.", "wait": "p:Press Enter.",
           "name": ["Name?", "s:name", "Hello %name%."]}})");
  // The expected values show that "skipped", the line taken by the pause of "wait", and the empty
  // lines are not in typed, yet line numbers still count them, and "look\r\n" is read as "look".
  const Playthrough played =
      playInput(game, "\nlook\r\nwait\nskipped\nname\n\nAnn", nullptr);
  EXPECT_EQ(
      "Hi.\n\n-> \nA room.\n\n-> \nPress Enter.\n\n-> \nName?\n\n-> \nHello Ann.\n\n-> \n",
      played.output);
  std::string typed;
  for (const TypedLine& line : played.typed) typed += std::to_string(line.number) + line.text + " ";
  EXPECT_EQ("2look 3wait 5name 7Ann ", typed);
}

TEST_F(Replay, SaysHowMuchInputTheGameLeftUnread) {
  load(R"({"synonyms": [], "game": {"look": "A room.", "quit": "e:Bye."}})");
  struct Case {
    const char* input;
    std::size_t unread;
  };
  // "quit\nlook\n" ends at "quit", leaving the 5 bytes of "look\n"; "look" without a line feed is
  // read to the end.
  const Case kCases[] = {{"look\nquit\n", 0}, {"quit\nlook\n", 5}, {"quit\n\n", 1}, {"look", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.unread, playInput(game, c.input, nullptr).unread);
  }
}

TEST_F(Replay, StopsThePlayWhenItsOutputPassesTheBound) {
  load(R"({"synonyms": [], "start": "Hi.", "game": {"look": "A room."}})");
  struct Case {
    std::size_t maxBytes;
    const char* output;
    std::size_t typed;
    bool cut;
  };
  // The buffer holds one byte past maxBytes, so at 34 all 35 bytes are kept yet cut is set, and at
  // 12 the output stops after 13 bytes, before the second "look" is read.
  const Case kCases[] = {
      // 35 bytes in all.
      {1000, "Hi.\n\n-> \nA room.\n\n-> \nA room.\n\n-> \n", 2, false},
      {35, "Hi.\n\n-> \nA room.\n\n-> \nA room.\n\n-> \n", 2, false},
      {34, "Hi.\n\n-> \nA room.\n\n-> \nA room.\n\n-> \n", 2, true},
      {12, "Hi.\n\n-> \nA ro", 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.maxBytes);
    const Playthrough played = playInput(game, "look\nlook\n", nullptr, c.maxBytes);
    EXPECT_EQ(c.output, played.output);
    EXPECT_EQ(c.typed, played.typed.size());
    EXPECT_EQ(c.cut, played.cut);
  }
}

TEST_F(Replay, NamesTheFirstTypedLineWhoseAnswerDiffers) {
  // The recorded game asked for a number after "open"; the new one does not,
  // so the number is read as a command, yet "open" is named.
  const std::string recorded =
      "Hi.\n\n-> \nA room.\n\n-> \nWhat number?\n\n-> \nIt opens.\n\n-> \n";
  load(R"({"synonyms": [], "start": "Hi.", "game": {"look": "A room.", "open": "It is stuck.",
           "": "What?"}})");
  const Playthrough played = playInput(game, "look\nopen\n1234\n", nullptr);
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
  const Playthrough played = playInput(game, "look\n", nullptr);
  // A difference in the turn before any prompt is named as the start; one in a turn after the last
  // typed line is named as the end of input, with a bare "-> ".
  EXPECT_EQ("at the start, before the first typed line\n--- t\n+++ actual\n-Hello.\n+Hi.\n \n",
            describeDifference("Hello.\n\n-> \nA room.\n\n-> \nBye.\n", played, "t"));
  EXPECT_EQ("at the end of input, after the last typed line\n--- t\n+++ actual\n -> \n-Ciao.\n+Bye.\n",
            describeDifference("Hi.\n\n-> \nA room.\n\n-> \nCiao.\n", played, "t"));
}

// "Line a.\n" to "Line b-1.\n", each line a text of its own.
std::string numbered(int a, int b) {
  std::string text;
  for (int k = a; k < b; ++k) text += "Line " + std::to_string(k) + ".\n";
  return text;
}

TEST_F(Replay, ShowsEachChangeWithThreeLinesAroundIt) {
  // One turn after the start, that of the typed line "read".
  const std::string start = "Hi.\n\n-> \n";
  const std::string end = "\n-> \n";
  struct Case {
    const char* what;
    std::string turn;  // expected
    std::string got;   // actual
    std::string want;  // the diff, after its heading
  };
  // Each shown turn is "-> read", an empty line, the text, then one more empty line. With 30,000
  // lines, the head is 15,002 lines with its last 3 shown, and the tail is 15,000 lines with its
  // first 3 shown.
  const Case kCases[] = {
      {"one changed character in a turn of 30,000 lines",
       numbered(0, 15000) + "Line 15000 0f.\n" + numbered(15001, 30000),
       numbered(0, 30000),
       "(14999 unchanged lines)\n Line 14997.\n Line 14998.\n Line 14999.\n"
       "-Line 15000 0f.\n+Line 15000.\n"
       " Line 15001.\n Line 15002.\n Line 15003.\n(14997 unchanged lines)\n"},
      {"two changes seven lines apart, all shown",
       "A.\n" + numbered(0, 7) + "B.\n", "a.\n" + numbered(0, 7) + "b.\n",
       " -> read\n \n-A.\n+a.\n" + std::string(" Line 0.\n Line 1.\n Line 2.\n Line 3.\n") +
           " Line 4.\n Line 5.\n Line 6.\n-B.\n+b.\n \n"},
      {"two changes nine lines apart",
       "A.\n" + numbered(0, 9) + "B.\n", "a.\n" + numbered(0, 9) + "b.\n",
       " -> read\n \n-A.\n+a.\n Line 0.\n Line 1.\n Line 2.\n(3 unchanged lines)\n"
       " Line 6.\n Line 7.\n Line 8.\n-B.\n+b.\n \n"},
      {"a turn that prints a book, all changed", numbered(0, 100), numbered(1000, 1100),
       " -> read\n \n" + [] {
         std::string lines;
         for (int k = 0; k < 58; ++k) lines += "-Line " + std::to_string(k) + ".\n";
         return lines;
       }() + "(143 more lines of this turn)\n"},
      {"a control byte, a line end and a bidirectional override", "Bye.\r\n",
       "\x1b[2JBye.\xe2\x80\xae\n", " -> read\n \n-Bye.\\r\n+\\x1b[2JBye.\\u202e\n \n"},
  };
  Playthrough played;
  played.typed.push_back(TypedLine{1, "read"});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    played.output = start + "\n" + c.got + end;
    EXPECT_EQ("line 1: read\n--- t\n+++ actual\n" + c.want,
              describeDifference(start + "\n" + c.turn + end, played, "t"));
  }
}

TEST_F(Replay, SaysWhenTheLastLineHasNoLineFeed) {
  // As when an editor dropped the transcript's last line feed.
  Playthrough played;
  played.output = "Hi.\n\n-> \nBye.\n";
  // The transcript lacks its last line feed, so no tail is common and "Bye." is marked as having
  // no newline.
  EXPECT_EQ(
      "at the end of input, after the last typed line\n--- t\n+++ actual\n -> \n"
      "-Bye.\n\\ No newline at end of file\n+Bye.\n",
      describeDifference("Hi.\n\n-> \nBye.", played, "t"));
}

}  // namespace

}  // namespace thicket::testrun
