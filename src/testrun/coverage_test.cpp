#include "testrun/coverage.h"

#include <string>

#include <gtest/gtest.h>

#include "game/game_file.h"
#include "testrun/replay.h"

namespace thicket::testrun {

namespace {

TEST(Coverage, CellarWithoutTheDoorListsTheDoorsActionsWhereTheyStand) {
  std::string text;
  ASSERT_TRUE(readGameText(THICKET_SOURCE_DIR "/examples/cellar.json", &text));
  Game game;
  std::string err;
  ASSERT_TRUE(game.loadBytes(text, &err, Game::Text::kKeep)) << err;
  Coverage coverage(game.json(), game.synonyms());
  playInput(game, "look\nopen\nnorth\n", &coverage);
  // By hand: start, end, look, open/door, its two elements, open/"", the
  // overlay active and inactive, its north, and the top "": 11 items. The
  // walkthrough runs start, end, look, open/"", the top "" and the overlay
  // inactive: 6.
  EXPECT_EQ(
      "cellar.json:11:15: note: never run: game/open/door [not-covered]\n"
      "cellar.json:11:16: note: never run: game/open/door[0] [not-covered]\n"
      "cellar.json:11:31: note: never run: game/open/door[1] [not-covered]\n"
      "cellar.json:15:7: note: never active: game/[door=open] [not-covered]\n"
      "cellar.json:15:38: note: never run: game/[door=open]/north [not-covered]\n"
      "coverage: 6 of 11 actions run (54%)\n",
      coverage.report("cellar.json", text));

  playInput(game, "open door\nnorth\n", &coverage);
  EXPECT_EQ("coverage: 11 of 11 actions run (100%)\n", coverage.report("cellar.json", text));
}

TEST(Coverage, PathsStayShortHoweverDeepAndLongTheKeys) {
  // Paths are shown as findings show them: a long key by its first bytes and
  // its length, a deep path by its first 4 and last 7 steps. Built whole,
  // they would take memory as the square of the depth.
  struct Case {
    const char* what;
    int depth;
    std::size_t keyBytes;
    std::string path;
  };
  const std::string k = "\"" + std::string(60, 'k') + "...\" (61 bytes)";
  const Case kCases[] = {
      {"a long key", 1, 61, "game/" + k},
      {"12 steps are shown whole", 11, 1, "game/k/k/k/k/k/k/k/k/k/k/k"},
      {"13 steps are cut", 12, 1, "game/k/k/k/.../k/k/k/k/k/k/k"},
      {"as deep as a typed line reaches", 500, 1, "game/k/k/k/.../k/k/k/k/k/k/k"},
      // No typed line holds 990 words of 61 bytes: nothing there is listed.
      {"deep under long keys", 990, 61, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string text = R"({"synonyms": [], "game": )";
    const std::string key = "\"" + std::string(c.keyBytes, 'k') + "\": ";
    for (int i = 0; i < c.depth; ++i) text += "{" + key;
    text += "\"x\"" + std::string(static_cast<std::size_t>(c.depth), '}') + "}";
    Json::Value document;
    SynonymTable synonyms;
    std::string err;
    ASSERT_TRUE(loadGameText(text, &document, synonyms, &err)) << err;
    const Coverage coverage(document, synonyms);
    if (c.path.empty()) {
      EXPECT_TRUE(coverage.items().empty());
      continue;
    }
    ASSERT_EQ(1u, coverage.items().size());
    EXPECT_EQ(c.path, coverage.items()[0].path);
  }
}

}  // namespace

}  // namespace thicket::testrun
