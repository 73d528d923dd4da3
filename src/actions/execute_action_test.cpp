/*
 * Tests executeAction on one action at a time, loading each as the "start" of a game with no
 * words. It checks what the action prints and which variables it leaves set.
 */
#include "actions/execute_action.h"

#include <string>

#include <gtest/gtest.h>

#include "actions/test_session.h"

namespace thicket {

namespace {

class Actions : public testing::Test {
 protected:
  // Runs one action (JSON text) against the tree with the given input.
  std::string run(const std::string& action, const std::string& input = "") {
    t.type(input);
    // Drops what earlier runs printed, so run returns only this action's output.
    t.output();
    // The action as the game's "start", of a game with no words.
    t.load(R"({"synonyms": [], "game": {}, "start": )" + action + "}");
    executeAction(t.session, t.game.tree().start());
    return t.output();
  }

  std::string variable(const std::string& name) const {
    // A null result stands for an unset name, so "(unset)" tells it apart from an empty value.
    const std::string* value = t.session.variables.find(name);
    return value != nullptr ? *value : "(unset)";
  }

  TestSession t;
};

// An object prints "...", other scalars print their text, and "A: door" prints its body as an
// unknown letter. An empty body, as in "z:", prints nothing.
TEST_F(Actions, KindsOfValues) {
  struct Case {
    const char* action;
    const char* want;
  } cases[] = {
      {"null", ""},
      {"\"\"", ""},
      {"{}", "...\n"},
      {"true", "true\n"},
      {"-42", "-42\n"},
      {"\"x\"", "x\n"},
      {"\":x\"", ":x\n"},
      {"\"A: door\"", " door\n"},
      {"\"z:\"", ""},
      {"[\"one\", [\"two\", [[\"three\"]]], \"four\"]", "one\ntwo\nthree\nfour\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, run(c.action)) << c.action;
  }
  // Plain text is not cut at a NUL; only directive bodies are.
  EXPECT_EQ(std::string("plain\0text\n", 11), run("\"plain\\u0000text\""));
}

TEST_F(Actions, SetDirectives) {
  // "s:a=b=c" splits at the first "=", "s:=x" sets the empty name, and "s:%who%=open" substitutes
  // its name first, so it sets door.
  run(R"(["S:mood=calm", "s:a=b=c", "s:empty=", "s:=x", "s:who=door", "s:%who%=open"])");
  EXPECT_EQ("calm", variable("mood"));
  EXPECT_EQ("b=c", variable("a"));
  EXPECT_EQ("", variable("empty"));
  EXPECT_EQ("x", variable(""));
  EXPECT_EQ("open", variable("door"));
  EXPECT_EQ("x is 1\n", run(R"(["s:x=1", "x is %x%"])"));
  EXPECT_EQ("ab\n", run(R"(["s:v=a", "s:v=%v%b", "%v%"])"));
  // The NUL leaves "s:cut", which prompts and stores the typed line.
  EXPECT_EQ("\n-> \n", run("\"s:cut\\u0000=no\"", "typed\n")) << "the text stops at NUL";
  EXPECT_EQ("typed", variable("cut"));
}

TEST_F(Actions, PromptDirectiveStoresTheLineAsTyped) {
  EXPECT_EQ("\n-> \nHi Ann Lee!\n", run(R"(["s:player name", "Hi %player name%!"])", "\nAnn Lee\n"));
  // With "s:" the prompted value goes to the empty name, which "%%" then prints.
  EXPECT_EQ("\n-> \n[x]\n", run(R"(["s:", "[%%]"])", "x\n"));
  // At end of input the value is empty, the rest of the action runs, and
  // the game ends.
  EXPECT_EQ("\n-> \n[]\n", run(R"(["s:", "[%%]"])", ""));
  EXPECT_FALSE(t.session.running);
}

TEST_F(Actions, PauseAndEnd) {
  // The pause consumes one line, "ignored", and leaves "next" in the stream.
  EXPECT_EQ("Wait.\n", run("\"p:Wait.\"", "ignored\nnext\n"));
  std::string rest;
  std::getline(t.in, rest);
  EXPECT_EQ("next", rest);
  EXPECT_EQ("", run("\"p:\"", "\n"));
  EXPECT_TRUE(t.session.running);
  EXPECT_EQ("Goodbye.\nLater text\n", run(R"(["e:Goodbye.", "Later text"])"));
  EXPECT_FALSE(t.session.running);
}

}  // namespace

}  // namespace thicket
