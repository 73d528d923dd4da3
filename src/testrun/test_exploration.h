// For exploration's tests: a game loaded from text, explored, played, and
// each walkthrough of a report checked against what it shows.
#ifndef TESTRUN_TEST_EXPLORATION_H_
#define TESTRUN_TEST_EXPLORATION_H_

#include <string>

#include <gtest/gtest.h>

#include "actions/directive.h"
#include "actions/session.h"
#include "game/game.h"
#include "testrun/explore.h"
#include "testrun/replay.h"

namespace thicket::testrun {

// Notes the endings and the bounds that a replay runs into.
class Outcome : public PlayObserver {
 public:
  void actionRun(const ActionRef& ran) override {
    const Json::Value& action = *ran.source();
    Directive directive;
    if (action.isString() && parseDirective(action.asString(), &directive) &&
        directive.letter == kEndLetter && endings.empty()) {
      endings = action.asString();
    }
  }
  void overlayTested(const OverlayRef&, bool) override {}
  void boundReached(Bound) override { bounded = true; }

  std::string endings;   // the first e: run, as in the file
  bool bounded = false;  // a runaway bound stopped something
};

class Explore : public testing::Test {
 protected:
  void load(const std::string& gameText) {
    std::string err;
    ASSERT_TRUE(game.loadBytes(gameText, &err, Game::Text::kKeep)) << err;
  }
  ExploreReport run(const ExploreOptions& options) {
    return explore(game, "game.json", options);
  }
  // What thicket prints when it plays lines.
  std::string play(const std::string& lines) {
    return playInput(game, lines, nullptr).output;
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
      playInput(game, file.lines, &outcome);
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

  Game game;
  // The loaded game's text, document and synonyms.
  const std::string& text = game.text();
  const Json::Value& document = game.json();
  const SynonymTable& synonyms = game.synonyms();
};

}  // namespace thicket::testrun

#endif  // TESTRUN_TEST_EXPLORATION_H_
