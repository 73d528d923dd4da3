#include "testrun/line_groups.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/game_file.h"
#include "match/tree_walk.h"

namespace thicket::testrun {

namespace {

// Counts the overlays that matching tests.
class Tests : public OverlayObserver {
 public:
  void overlayTested(const OverlayRef&, bool) override { ++count; }
  int count = 0;
};

class LineGroupsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(loadGameText(R"({"synonyms": [{"word": "look", "subs": ["l"]}], "game": {
        "look": "s:looked=yes", "wait": "s:looked=yes", "say": "You say %Remainder%.",
        "take": {"lamp": "s:lamp=carried"}, "open": {"door": "Locked."}, "drop": {"": "Drop what?"},
        "*status*": [{"*if*": "lamp=carried", "open": "s:opened=yes", "say": {"hi": "Hi."}}]}})",
                             &document, synonyms, &err))
        << err;
    const Json::Value& game = topLevelMember(document, "game");
    forEachOverlay(*statusOf(game), [&](const Json::Value& overlay, Json::ArrayIndex) {
      overlays.push_back(&overlay);
    });
  }

  Json::Value document;
  SynonymTable synonyms;
  std::vector<const GameNode*> overlays;
  const std::vector<std::string> lines{"drop", "l",    "look", "open",
                                       "say",  "say hi", "take", "wait"};
};

TEST_F(LineGroupsTest, LinesThatChooseTheSameActionShareTheFirstAsLeader) {
  const CommandTree tree(topLevelMember(document, "game"));
  Tests tests;
  LineGroups groups(tree, synonyms, lines, overlays, tests);
  struct Case {
    const char* lamp;
    std::vector<std::uint32_t> leaders;
  };
  const Case kCases[] = {
      // "l" is "look"; "drop" chooses its default; "open" and "take" choose
      // objects, which print "..."; "say" and "say hi" read their remainder
      // and play apart; "wait" has an action of its own, if the same text.
      {"", {0, 1, 1, 3, 4, 5, 3, 7}},
      // With the lamp, "open" chooses the overlay's action, "say hi" its own.
      {"carried", {0, 1, 1, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lamp);
    VariableTable variables;
    variables.set("lamp", c.lamp);
    groups.group(variables);
    std::vector<std::uint32_t> leaders;
    for (std::uint32_t line = 0; line < lines.size(); ++line) {
      leaders.push_back(groups.leader(line));
      EXPECT_NE(LineGroups::kUnshared, groups.matchCost(line));
    }
    EXPECT_EQ(c.leaders, leaders);
  }
}

TEST_F(LineGroupsTest, AStateWhoseOverlaysTestTheSameIsNotMatchedAgain) {
  const CommandTree tree(topLevelMember(document, "game"));
  Tests tests;
  LineGroups groups(tree, synonyms, lines, overlays, tests);
  VariableTable variables;
  groups.group(variables);
  const int first = tests.count;
  const std::size_t remembered = groups.bytes();
  EXPECT_GT(first, 0);
  EXPECT_GT(remembered, 0u);
  // Nothing more is remembered, and the same tests are told.
  variables.set("looked", "yes");  // tested by no overlay
  groups.group(variables);
  EXPECT_EQ(remembered, groups.bytes());
  EXPECT_EQ(2 * first, tests.count);
  variables.set("lamp", "carried");
  groups.group(variables);
  EXPECT_GT(groups.bytes(), remembered);
}

TEST_F(LineGroupsTest, AGroupingSeenBeforeIsTheSameWhenRemembered) {
  const CommandTree tree(topLevelMember(document, "game"));
  Tests tests;
  LineGroups groups(tree, synonyms, lines, overlays, tests);
  const std::vector<std::uint32_t> without = {0, 1, 1, 3, 4, 5, 3, 7};
  const std::vector<std::uint32_t> with = {0, 1, 1, 3, 4, 5, 6, 7};
  struct Case {
    const char* lamp;
    bool seen;  // the same overlays were tested before
  };
  const Case kCases[] = {{"", false}, {"carried", false}, {"", true}, {"carried", true}};
  int told[2] = {0, 0};  // the tests told, without and with the lamp
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lamp);
    VariableTable variables;
    variables.set("lamp", c.lamp);
    const int before = tests.count;
    const std::size_t remembered = groups.bytes();
    groups.group(variables);
    std::vector<std::uint32_t> leaders;
    for (std::uint32_t line = 0; line < lines.size(); ++line) {
      leaders.push_back(groups.leader(line));
    }
    const bool lamp = !std::string(c.lamp).empty();
    EXPECT_EQ(lamp ? with : without, leaders);
    EXPECT_EQ(c.seen, groups.bytes() == remembered);
    // Coverage is told the same whether the grouping was remembered or not.
    if (!c.seen) told[lamp] = tests.count - before;
    EXPECT_EQ(told[lamp], tests.count - before);
  }
}

TEST_F(LineGroupsTest, EveryGroupingTellsTheTestsOfItsChoicesWhateverWasRemembered) {
  // "look" tests 13 overlays: 8192 ways.
  constexpr int kOverlays = 13;
  std::string text = R"({"synonyms": [], "game": {"look": "Dim.", "*status*": [)";
  for (int i = 0; i < kOverlays; ++i) {
    text += std::string(i > 0 ? ", " : "") + R"({"*if*": "v)" + std::to_string(i) +
            R"(=1", "z": "."})";
  }
  text += "]}}";
  Json::Value document;
  SynonymTable synonyms;
  std::string err;
  ASSERT_TRUE(loadGameText(text, &document, synonyms, &err)) << err;
  const Json::Value& game = topLevelMember(document, "game");
  std::vector<const GameNode*> overlays;
  forEachOverlay(*statusOf(game), [&](const Json::Value& overlay, Json::ArrayIndex) {
    overlays.push_back(&overlay);
  });
  const CommandTree tree(game);
  Tests tests;
  const std::vector<std::string> lines{"look"};
  LineGroups groups(tree, synonyms, lines, overlays, tests);
  const auto variablesOf = [](int ways) {
    VariableTable variables;
    for (int i = 0; i < kOverlays; ++i) {
      variables.set("v" + std::to_string(i), (ways >> i & 1) != 0 ? "1" : "0");
    }
    return variables;
  };
  // Each way tested first, then again from what was remembered.
  for (int pass = 0; pass < 2; ++pass) {
    for (int ways = 0; ways < 1 << kOverlays; ++ways) {
      const int before = tests.count;
      groups.group(variablesOf(ways));
      ASSERT_EQ(kOverlays, tests.count - before) << pass << " " << ways;
      ASSERT_EQ(0u, groups.leader(0));
    }
  }
}

}  // namespace

}  // namespace thicket::testrun
