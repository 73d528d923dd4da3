/*
 * Tests OutputChecks end to end: each case loads a small game whose command "x" runs the given
 * action, plays the typed lines through an OutputWatch, and compares the whole report with the
 * expected warnings. A want's column counts from the action's JSON string, which opens at column
 * 75, so in "Not yet: %late%" the "%" lands at 76 + 9 = 85.
 */
#include "testrun/output_checks.h"

#include <string>

#include <gtest/gtest.h>

#include "game/game.h"
#include "testrun/replay.h"

namespace thicket::testrun {

namespace {

// The report of one play of lines through a game whose command "x" runs
// action, written as a JSON string that opens at column 75.
std::string reportOf(const std::string& action, const std::string& lines = "x\n") {
  // "start" sets "set" before any line is typed, while "late" is set only by typing "later", so
  // %late% prints [NULL] on the default play of "x".
  const std::string text =
      R"({"synonyms": [], "start": "s:set=yes", "game": {"later": "s:late=1", "x": )" + action +
      "}}";
  Game game;
  std::string err;
  // A load error is returned as the report, so a broken case fails its comparison with the
  // loader's message.
  if (!game.loadBytes(text, &err, Game::Text::kKeep)) return err;
  OutputChecks checks(game.json());
  // where() answers "w", which each want shows as "shown by w".
  OutputWatch watch(checks, nullptr, [] { return std::string("w"); });
  playInput(game, lines, &watch);
  return checks.report("g.json", text);
}

TEST(OutputChecks, FindsWhatAPlayerShouldNotSee) {
  const std::string prefix = "g.json:1:";
  struct Case {
    const char* action;
    const char* want;
  };
  const std::string longWord(80, 'a');
  const std::string wide = std::string(40, 'b') + "    " + std::string(40, 'c');
  const Case kCases[] = {
      {R"("Fine, %set%.")", ""},
      {R"("Not yet: %late%.")", "85: warning: printed \"[NULL]\": \"%late%\" is not set yet; "
                                "shown by w [printed-null]\n"},
      {R"("e:Bye, %late%.")", "83: warning: printed \"[NULL]\": \"%late%\" is not set yet; "
                              "shown by w [printed-null]\n"},
      {R"("50% off, %set%")", "78: warning: the \"%\" pair \"% off, %\" printed \"[NULL]\": "
                              "no s: sets \" off, \"; shown by w [stray-percent]\n"},
      {R"("s:late=%nobody%")", ""},
      {R"("Line\n%late%")", "75: warning: printed \"[NULL]\": \"%late%\" is not set yet; "
                            "shown by w [printed-null]\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.action);
    // An empty want means no problem at all, so no prefix is added.
    const std::string want = *c.want == '\0' ? "" : prefix + c.want;
    EXPECT_EQ(want, reportOf(c.action));
  }
  // 80 bytes without a blank are past the fold at 79, and the message quotes the first 60 of them.
  EXPECT_EQ(prefix + "75: warning: the fold cuts a word: 80 bytes without a blank, \"" +
                std::string(60, 'a') + "...\" (80 bytes); shown by w [fold-cut]\n",
            reportOf("\"" + longWord + "\""));
  // At 79 bytes the word still fits, so nothing is reported.
  EXPECT_EQ("", reportOf("\"" + std::string(79, 'a') + "\""));
  // The wide line is 40 + 4 + 40 = 84 bytes; the quote keeps 40 + 4 + 16 = 60 of them, then "...".
  EXPECT_EQ(prefix + "75: warning: a line of 84 bytes laid out with runs of blanks or "
                     "box-drawing is folded at 79: \"" + std::string(40, 'b') + "    " +
                std::string(16, 'c') + "...\" (84 bytes); shown by w [wide-layout]\n",
            reportOf("\"" + wide + "\""));
}

TEST(OutputChecks, ReportsAProblemOnceWhateverTheValues) {
  // "x" prints [NULL] on both of the first two plays but is reported once, and after "later" sets
  // late the last "x" adds nothing.
  EXPECT_EQ("g.json:1:80: warning: printed \"[NULL]\": \"%late%\" is not set yet; shown by w "
            "[printed-null]\n",
            reportOf(R"("Now %late%")", "x\nx\nlater\nx\n"));
}

}  // namespace

}  // namespace thicket::testrun
