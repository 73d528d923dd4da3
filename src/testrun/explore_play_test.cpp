#include "testrun/explore_play.h"

#include <istream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/play_game.h"
#include "game/game.h"
#include "testrun/coverage.h"

namespace thicket::testrun {

namespace {

// Gives its lines, then the end of input.
class Lines : public PlayLines {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  const std::string* nextLine() override {
    return next_ < lines_.size() ? &lines_[next_++] : nullptr;
  }
  std::size_t given() const { return next_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

TEST(ExplorePlay, TheWatcherSeesTheEndingAPauseAndTheLinesPlayed) {
  Game game;
  std::string err;
  ASSERT_TRUE(game.loadBytes(R"({"synonyms": [], "end": "e:Closing.", "game": {
      "wait": "p:Press Enter.", "quit": ["e:Bye.", "e:Again."]}})",
                             &err, Game::Text::kKeep));
  Coverage coverage(game.json(), game.synonyms());
  Watcher watcher(coverage);
  std::string played;
  watcher.onLinePlayed = [&](const std::string& line) { played += line + "|"; };
  Lines lines({"wait", "", "quit", "never"});
  LineBuffer buffer(lines);
  std::istream in(&buffer);
  NullBuffer null;
  std::ostream out(&null);
  Session session(in, out, out, game);
  session.observer = &watcher;
  watcher.start(&session);
  startGame(session);
  ASSERT_TRUE(playLine(session));
  EXPECT_TRUE(watcher.pausing);  // and the pause took the empty line
  ASSERT_TRUE(playLine(session));
  endGame(session);
  // The first e: that ended the game, not the second nor the closing one.
  ASSERT_NE(nullptr, watcher.ending);
  EXPECT_EQ("e:Bye.", watcher.ending->asString());
  EXPECT_EQ("wait|quit|", played);
  EXPECT_EQ(3u, lines.given());  // a line is asked for only when the game reads
}

}  // namespace

}  // namespace thicket::testrun
