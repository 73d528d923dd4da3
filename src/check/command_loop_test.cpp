#include "check/command_loop.h"

#include <string>

#include <gtest/gtest.h>

#include "game/game_file.h"

namespace {

class CommandLoop : public testing::Test {
 protected:
  void load(const std::string& text) {
    std::string err;
    ASSERT_TRUE(loadGameText(text, &document, synonyms, &err)) << err;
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
  EXPECT_TRUE(selects("l", look)) << "with the overlay active, look would select x";
  EXPECT_TRUE(selects("LOOK around", look));
  EXPECT_FALSE(selects("zzz", look));
  EXPECT_TRUE(selects("zzz", document["game"][""]));
}

TEST_F(CommandLoop, MatchesWithOverlaysAsTheVariablesSay) {
  load(R"({"synonyms":[],
           "game":{"hive":"A hive.","*status*":{"*if*":"room=garden","hive":"c:hive"}}})");
  const Json::Value& inner = document["game"]["*status*"]["hive"];
  EXPECT_TRUE(selectsWith(VariableTable{{"room", "garden"}}, "hive", inner));
  EXPECT_FALSE(selectsWith(VariableTable{{"room", "shed"}}, "hive", inner));
  EXPECT_FALSE(selects("hive", inner));
}

TEST_F(CommandLoop, LinesAreCutWhereTheGameCutsThem) {
  load(R"({"synonyms":[], "game":{"a":"A", "b":["B","c:b"], "":"Huh"}})");
  const std::string blanks(1023, ' ');
  EXPECT_FALSE(selects(blanks + "b", document["game"]["b"][1])) << "b is cut off";
  EXPECT_TRUE(selects("b" + std::string(1022, ' ') + "a", document["game"]["b"][1]))
      << "a is cut off, so b is chosen";
}

}  // namespace
