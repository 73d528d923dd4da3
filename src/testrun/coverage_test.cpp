#include "testrun/coverage.h"

#include <string>

#include <gtest/gtest.h>

#include "game/game_file.h"
#include "testrun/replay.h"

namespace {

TEST(Coverage, CellarWithoutTheDoorListsTheDoorsActionsWhereTheyStand) {
  std::string text;
  ASSERT_TRUE(readGameText(THICKET_SOURCE_DIR "/examples/cellar.json", &text));
  Json::Value document;
  SynonymTable synonyms;
  std::string err;
  ASSERT_TRUE(loadGameText(text, &document, synonyms, &err)) << err;
  Coverage coverage(document, synonyms);
  playInput(document, synonyms, "look\nopen\nnorth\n", &coverage);
  // By hand: start, end, look, open/door, its two elements, open/"", the
  // overlay active and inactive, its north, and the top "": 11 items. The
  // walkthrough runs start, end, look, open/"", the top "" and the overlay
  // inactive: 6.
  EXPECT_EQ(
      "cellar.json:11:15: note: never run: game/open/door [not-covered]\n"
      "cellar.json:11:16: note: never run: game/open/door[0] [not-covered]\n"
      "cellar.json:11:31: note: never run: game/open/door[1] [not-covered]\n"
      "cellar.json:15:7: note: never active: game/*status*[0] [not-covered]\n"
      "cellar.json:15:38: note: never run: game/*status*[0]/north [not-covered]\n"
      "coverage: 6 of 11 actions run (54%)\n",
      coverage.report("cellar.json", text));

  playInput(document, synonyms, "open door\nnorth\n", &coverage);
  EXPECT_EQ("coverage: 11 of 11 actions run (100%)\n", coverage.report("cellar.json", text));
}

}  // namespace
