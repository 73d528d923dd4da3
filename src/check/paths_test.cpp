/*
 * Tests PathTable. An overlay is shown by its condition in brackets, or else by *status* and its
 * element. A long path keeps only its first four and last seven steps around "...". word and
 * keysBelowTop keep only the keys below the top that a typed line must hold.
 */
#include "check/paths.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "match/tree_walk.h"

namespace thicket::check {

namespace {

TEST(PathTable, ShowsOverlaysByTheirConditionsElseByPlace) {
  PathTable paths;
  const PathId game = paths.member(PathTable::kTop, "game");
  const PathId open = paths.member(game, "open");
  const std::string_view lit = "lamp=lit";
  // The condition text must outlive the table, so it is a named view kept for the whole test.
  const PathId named = paths.overlay(open, 1, &lit);
  const PathId unnamed = paths.overlay(open, 2, nullptr);
  // kSingleOverlay adds no element step, so the path ends at *status*.
  const PathId single = paths.overlay(open, kSingleOverlay, nullptr);
  EXPECT_EQ("game/open/[lamp=lit]/door", paths.text(paths.member(named, "door")));
  EXPECT_EQ("game/open/*status*[2]/*if*", paths.text(paths.member(unnamed, kIfKey)));
  // An empty key is shown as "" so the path text does not lose the step.
  EXPECT_EQ("game/open/*status*/\"\"", paths.text(paths.member(single, "")));
  // Element steps add [i] with no slash, even when one element follows another.
  EXPECT_EQ("start[0][3]", paths.text(paths.element(
                               paths.element(paths.member(PathTable::kTop, "start"), 0), 3)));
}

TEST(PathTable, CountsAnOverlayAsOneStepOfALongPath) {
  PathTable paths;
  PathId path = paths.member(PathTable::kTop, "game");
  const std::string_view condition = "a=1";
  // Each pass adds a member and a conditioned overlay, two steps each time, after game.
  for (const char* key : {"k1", "k2", "k3", "k4", "k5", "k6"}) {
    path = paths.overlay(paths.member(path, key), 1, &condition);
  }
  // Thirteen steps: the first four and the last seven around "...", never
  // an overlay's element apart from it.
  EXPECT_EQ("game/k1/[a=1]/k2/.../[a=1]/k4/[a=1]/k5/[a=1]/k6/[a=1]", paths.text(path));
}

TEST(PathTable, WordsAreTheKeysBelowTheTopThatLinesHold) {
  PathTable paths;
  const PathId game = paths.member(PathTable::kTop, "game");
  const PathId take = paths.member(game, "take");
  const std::string_view lit = "lamp=lit";
  const PathId overlay = paths.overlay(take, 0, &lit);
  const PathId status = paths.overlay(take, kSingleOverlay, nullptr);
  const PathId lamp = paths.member(overlay, "lamp");
  // A top-level member and overlay steps hold no word.
  EXPECT_EQ("", paths.word(game));
  EXPECT_EQ("take", paths.word(take));
  EXPECT_EQ("", paths.word(overlay));
  EXPECT_EQ("", paths.word(status));
  // The element step and the overlay add no key; take comes after lamp because keys are listed
  // innermost first.
  const std::vector<std::string_view> keys = paths.keysBelowTop(paths.element(lamp, 0));
  EXPECT_EQ((std::vector<std::string_view>{"lamp", "take"}), keys);
  // topKey reaches game through the overlay step, since each step stores its top directly.
  EXPECT_EQ("game", paths.topKey(lamp));
}

}  // namespace

}  // namespace thicket::check
