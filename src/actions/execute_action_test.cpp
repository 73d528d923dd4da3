#include "actions/execute_action.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "driver/session.h"
#include "game/game_file.h"
#include "game/normalize.h"

namespace {

class Actions : public testing::Test {
 protected:
  Actions() : session(in, out, err) {}

  // Runs one action (JSON text) against the tree with the given input.
  std::string run(const std::string& action, const std::string& input = "") {
    in.str(input);
    in.clear();
    out.str("");
    Json::Value value;
    std::string error;
    EXPECT_TRUE(parseGameText(action, &value, &error)) << error;
    executeAction(session, tree, value);
    return out.str();
  }

  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Session session;
  Json::Value tree{Json::objectValue};
};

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
  EXPECT_EQ(std::string("plain\0text\n", 11), run("\"plain\\u0000text\""));
}

TEST_F(Actions, SetDirectives) {
  run(R"(["S:mood=calm", "s:a=b=c", "s:empty=", "s:=x", "s:who=door", "s:%who%=open"])");
  EXPECT_EQ("calm", session.variables["mood"]);
  EXPECT_EQ("b=c", session.variables["a"]);
  EXPECT_EQ("", session.variables.at("empty"));
  EXPECT_EQ("x", session.variables[""]);
  EXPECT_EQ("open", session.variables["door"]);
  EXPECT_EQ("x is 1\n", run(R"(["s:x=1", "x is %x%"])"));
  EXPECT_EQ("ab\n", run(R"(["s:v=a", "s:v=%v%b", "%v%"])"));
  EXPECT_EQ("\n-> \n", run("\"s:cut\\u0000=no\"", "typed\n")) << "the text stops at NUL";
  EXPECT_EQ("typed", session.variables["cut"]);
}

TEST_F(Actions, PromptDirectiveStoresTheLineAsTyped) {
  EXPECT_EQ("\n-> \nHi Ann Lee!\n", run(R"(["s:player name", "Hi %player name%!"])", "\nAnn Lee\n"));
  EXPECT_EQ("\n-> \n[x]\n", run(R"(["s:", "[%%]"])", "x\n"));
  // At end of input the value is empty, the rest of the action runs, and
  // the game ends.
  EXPECT_EQ("\n-> \n[]\n", run(R"(["s:", "[%%]"])", ""));
  EXPECT_FALSE(session.running);
}

TEST_F(Actions, PauseAndEnd) {
  EXPECT_EQ("Wait.\n", run("\"p:Wait.\"", "ignored\nnext\n"));
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ("next", rest);
  EXPECT_EQ("", run("\"p:\"", "\n"));
  EXPECT_TRUE(session.running);
  EXPECT_EQ("Goodbye.\nLater text\n", run(R"(["e:Goodbye.", "Later text"])"));
  EXPECT_FALSE(session.running);
}

}  // namespace
