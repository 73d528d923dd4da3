/*
 * Tests the command-loop helpers on small games loaded from JSON text. The fixture builds the
 * command tree from the "game" object and asks whether a line selects the action whose string sits
 * at a given value's offset, either with no overlays or with overlays chosen by variables.
 * Hand-made graphs check which nodes strongComponents numbers together, and that a very long ring
 * is walked without running out of stack.
 */
#include "check/command_loop.h"

#include <string>

#include <gtest/gtest.h>

#include "game/game_file.h"

namespace thicket::check {

namespace {

class CommandLoop : public testing::Test {
 protected:
  void load(const std::string& text) {
    std::string err;
    ASSERT_TRUE(loadGameText(text, &document, synonyms, &err)) << err;
    // offsetOf reads offsets from this same document, so they name the strings the tree's items
    // point at.
    tree = std::make_unique<CommandTree>(document["game"]);
  }
  std::size_t offsetOf(const Json::Value& value) const {
    return static_cast<std::size_t>(value.getOffsetStart());
  }
  bool selects(const std::string& line, const Json::Value& action) {
    return selectsActionAt(*tree, synonyms, VariableTable(), Overlays::kNone, line,
                           offsetOf(action), scratch, budget);
  }
  bool selectsWith(const VariableTable& variables, const std::string& line,
                   const Json::Value& action) {
    return selectsActionAt(*tree, synonyms, variables, Overlays::kByCondition, line,
                           offsetOf(action), scratch, budget);
  }

  Json::Value document;
  SynonymTable synonyms;
  std::unique_ptr<CommandTree> tree;
  MatchScratch scratch;
  WorkBudget budget;
};

TEST_F(CommandLoop, MatchesWithNoOverlayActive) {
  load(R"({"synonyms":[{"word":"look","subs":["l"]}],
           "game":{"look":"c:l","*status*":{"*if*":"a=","look":"x"},"":"c:zzz"}})");
  const Json::Value& look = document["game"]["look"];
  // Under Overlays::kNone the overlay is never consulted, so look, reached through its synonym l,
  // still selects its own c:l.
  EXPECT_TRUE(selects("l", look)) << "with the overlay active, look would select x";
  EXPECT_TRUE(selects("LOOK around", look));
  EXPECT_FALSE(selects("zzz", look));
  // An unmatched word falls to the "" default, whose string is then the selected one.
  EXPECT_TRUE(selects("zzz", document["game"][""]));
}

TEST_F(CommandLoop, MatchesWithOverlaysAsTheVariablesSay) {
  load(R"({"synonyms":[],
           "game":{"hive":"A hive.","*status*":{"*if*":"room=garden","hive":"c:hive"}}})");
  const Json::Value& inner = document["game"]["*status*"]["hive"];
  EXPECT_TRUE(selectsWith(VariableTable{{"room", "garden"}}, "hive", inner));
  // The overlay takes part only when its condition holds in the variables and overlays are
  // consulted at all.
  EXPECT_FALSE(selectsWith(VariableTable{{"room", "shed"}}, "hive", inner));
  EXPECT_FALSE(selects("hive", inner));
}

TEST_F(CommandLoop, LinesAreCutWhereTheGameCutsThem) {
  load(R"({"synonyms":[], "game":{"a":"A", "b":["B","c:b"], "":"Huh"}})");
  const std::string blanks(1023, ' ');
  // Both lines put a word at index 1023, which the cut drops: a lone b is lost, while after b the
  // a is lost, so b is chosen.
  EXPECT_FALSE(selects(blanks + "b", document["game"]["b"][1])) << "b is cut off";
  EXPECT_TRUE(selects("b" + std::string(1022, ' ') + "a", document["game"]["b"][1]))
      << "a is cut off, so b is chosen";
}

}  // namespace

namespace {

TEST_F(CommandLoop, NumbersTheRingsAndLeavesTheRestOut) {
  // 0 -> 1 -> 2 -> 0 is a ring; 3 -> 4 -> 3 another; 5 leads into the first
  // and 6 is alone.
  const std::vector<std::vector<std::size_t>> next = {{1}, {2}, {0, 3}, {4}, {3}, {0}, {}};
  const std::vector<std::size_t> component = strongComponents(next);
  ASSERT_EQ(next.size(), component.size());
  EXPECT_NE(kNoComponent, component[0]);
  EXPECT_EQ(component[0], component[1]);
  EXPECT_EQ(component[0], component[2]);
  EXPECT_NE(kNoComponent, component[3]);
  EXPECT_EQ(component[3], component[4]);
  EXPECT_NE(component[0], component[3]);
  // 5 leads into the ring but nothing leads back, and 6 has no edges, so neither is numbered.
  EXPECT_EQ(kNoComponent, component[5]);
  EXPECT_EQ(kNoComponent, component[6]);
}

TEST_F(CommandLoop, FollowsALongChainWithoutRecursion) {
  // A ring of 200000 nodes forms a single component, number 0.
  std::vector<std::vector<std::size_t>> next(200000);
  for (std::size_t i = 0; i + 1 < next.size(); ++i) next[i].push_back(i + 1);
  next.back().push_back(0);
  const std::vector<std::size_t> component = strongComponents(next);
  EXPECT_EQ(0u, component.front());
  EXPECT_EQ(0u, component.back());
}

}  // namespace

}  // namespace thicket::check
