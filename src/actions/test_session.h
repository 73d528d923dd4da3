// For tests: a session on string streams playing a game loaded from text.
#ifndef ACTIONS_TEST_SESSION_H_
#define ACTIONS_TEST_SESSION_H_

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "actions/session.h"
#include "game/game.h"

namespace thicket {

struct TestSession {
  // Sets what the game will read, from the start.
  void type(const std::string& input) {
    in.str(input);
    in.clear();
  }
  // Loads the game file text that the session plays from now on, keeping
  // the tree's links to the document; a game that fails to load fails the
  // test.
  void load(const std::string& text) {
    std::string error;
    EXPECT_TRUE(game.loadBytes(text, &error, Game::Text::kKeep)) << error;
  }
  // What the game has written since the last call.
  std::string output() {
    std::string text = out.str();
    out.str("");
    return text;
  }

  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Game game;  // what the session plays; load it before play
  Session session{in, out, err, game};
};

}  // namespace thicket

#endif  // ACTIONS_TEST_SESSION_H_
