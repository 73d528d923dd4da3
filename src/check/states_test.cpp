#include "check/states.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct MoveCase {
  const char* from;  // null: from any state
  const char* to;
};

std::string reachableText(const std::vector<MoveCase>& moves) {
  StateMoves states;
  for (const MoveCase& move : moves) {
    const std::string_view from = move.from == nullptr ? "" : move.from;
    states.add("room", move.from == nullptr ? nullptr : &from, move.to, 0);
  }
  std::string text;
  for (const std::string_view value : states.reachable("room")) {
    text += "[" + std::string(value) + "]";
  }
  return text;
}

TEST(StateMoves, ReachesValuesThroughChainsOfMovesFromTheStart) {
  struct Case {
    const char* what;
    std::vector<MoveCase> moves;
    const char* reachable;
  };
  const Case kCases[] = {
      {"no moves", {}, "[]"},
      {"a move from any state", {{nullptr, "hall"}}, "[][hall]"},
      {"a chain", {{nullptr, "hall"}, {"hall", "garden"}, {"garden", "shed"}},
       "[][garden][hall][shed]"},
      {"two rooms that only lead to each other",
       {{nullptr, "hall"}, {"attic", "cellar"}, {"cellar", "attic"}}, "[][hall]"},
      {"a move from the unset value", {{"", "hall"}}, "[][hall]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.reachable, reachableText(c.moves));
  }
}

TEST(MapDot, QuotesValuesAndWritesEachEdgeOnce) {
  using From = MapEdge::From;
  const std::vector<MapEdge> edges = {
      {From::kStart, "", "a \"b\"", ""},
      {From::kValue, "a \"b\"", "c\\", "go north"},
      {From::kValue, "a \"b\"", "c\\", "go north"},
      {From::kAny, "", "", "reset"},
  };
  EXPECT_EQ(
      "digraph \"v\" {\n"
      "  rankdir=LR;\n"
      "  node [shape=box, style=rounded];\n"
      "  \"%start\" [shape=point, label=\"\"];\n"
      "  \"\" [label=\"(unset)\"];\n"
      "  \"a \\\"b\\\"\" [label=\"a \\\"b\\\"\"];\n"
      "  \"c\\\\\" [label=\"c\\\\\", style=\"rounded,dashed\"];\n"
      "  \"%any\" [shape=plaintext, label=\"any state\"];\n"
      "  \"%start\" -> \"a \\\"b\\\"\";\n"
      "  \"a \\\"b\\\"\" -> \"c\\\\\" [label=\"go north\"];\n"
      "  \"%any\" -> \"\" [label=\"reset\"];\n"
      "}\n",
      mapDot("v", {"", "a \"b\"", "c\\"}, {"", "a \"b\""}, edges));
}

TEST(StateMoves, KeepsAtMostTheCapOfMoves) {
  StateMoves states;
  for (std::size_t i = 0; i < StateMoves::kMaxMoves; ++i) {
    ASSERT_TRUE(states.add("a", nullptr, "x", i));
  }
  EXPECT_FALSE(states.add("b", nullptr, "y", 0));
  EXPECT_TRUE(states.movesOf("b").empty());
}

}  // namespace
