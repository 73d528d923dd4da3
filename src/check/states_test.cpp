/*
 * Tests StateMoves and mapDot: which values of a variable some chain of moves reaches from the
 * start, how a DOT map quotes values, merges repeated edges and shortens long texts, and that
 * adding moves stops at kMaxMoves. Reachable values are compared as one string of bracketed
 * values, so the empty value shows as "[]" and byte order puts it first.
 */
#include "check/states.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/text_scan.h"

namespace thicket::check {

namespace {

struct MoveCase {
  const char* from;  // null: from any state
  const char* to;
};

// Feeds every case's moves to the one variable "room" with path 0 and writes the reachable values
// as "[value]" in the set's byte order. A null from becomes a move from any state, while "" is a
// move from the unset value.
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

TEST(States, ReachesValuesThroughChainsOfMovesFromTheStart) {
  struct Case {
    const char* what;
    std::vector<MoveCase> moves;
    const char* reachable;
  };
  // In the attic and cellar case neither room is reached: only moves from reached values count,
  // and nothing leads into either room from "" or "hall".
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

TEST(States, QuotesValuesAndWritesEachEdgeOnce) {
  using From = MapEdge::From;
  // The two equal kValue edges must give a single DOT line. "c\\" is a value that is not reached,
  // so it is drawn dashed, and the kAny edge brings in the "%any" node.
  const std::vector<MapEdge> edges = {
      {From::kStart, "", "a \"b\"", "", 0},
      {From::kValue, "a \"b\"", "c\\", "go north", 8},
      {From::kValue, "a \"b\"", "c\\", "go north", 8},
      {From::kAny, "", "", "reset", 5},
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

// A long value is named by a number and shown by its head, as is a long
// label, so that no line repeats a long text.
TEST(States, ShowsLongValuesAndLabelsByTheirHead) {
  using From = MapEdge::From;
  // 70 bytes is more than kQuotedBytes (60), so the value's node is named "%1" and labeled by its
  // first 60 bytes. The label holds only kQuotedBytes + 1 bytes but gives a labelSize of 5000, so
  // its quote shows "go " plus 57 w's (60 bytes), then the 5000.
  const std::string value(70, 'v');
  const std::string words = "go " + std::string(kQuotedBytes, 'w');
  const std::vector<MapEdge> edges = {
      {From::kStart, "", value, "", 0},
      {From::kValue, value, "b", words.substr(0, kQuotedBytes + 1), 5000},
  };
  const std::string head(kQuotedBytes, 'v');
  EXPECT_EQ(
      "digraph \"v\" {\n"
      "  rankdir=LR;\n"
      "  node [shape=box, style=rounded];\n"
      "  \"%start\" [shape=point, label=\"\"];\n"
      "  \"b\" [label=\"b\", style=\"rounded,dashed\"];\n"
      "  \"%1\" [label=\"\\\"" + head + "...\\\" (70 bytes)\"];\n"
      "  \"%start\" -> \"%1\";\n"
      "  \"%1\" -> \"b\" [label=\"\\\"go " + std::string(kQuotedBytes - 3, 'w') +
          "...\\\" (5000 bytes)\"];\n"
      "}\n",
      mapDot("v", {"b", value}, {"", value}, edges));
  // The graph's name is a DOT string too.
  const std::string name =
      "digraph \"\\\"" + std::string(kQuotedBytes, 'n') + "...\\\" (61 bytes)\" {\n";
  // A 61-byte name is one past kQuotedBytes, so the graph's name shows 60 n's and "(61 bytes)";
  // only the first line of the output is compared.
  EXPECT_EQ(name, mapDot(std::string(kQuotedBytes + 1, 'n'), {}, {}, {}).substr(0, name.size()));
}

TEST(States, KeepsAtMostTheCapOfMoves) {
  StateMoves states;
  // Fills the cap exactly with one variable. The next add must then fail, even for a new name, and
  // leave that name with no moves.
  for (std::size_t i = 0; i < StateMoves::kMaxMoves; ++i) {
    ASSERT_TRUE(states.add("a", nullptr, "x", i));
  }
  EXPECT_FALSE(states.add("b", nullptr, "y", 0));
  EXPECT_TRUE(states.movesOf("b").empty());
}

}  // namespace

}  // namespace thicket::check
