/*
 * Tests matchLine and selectCandidate on compiled trees. The Match fixture loads JSON game text
 * into a CommandTree and keeps the synonyms, variables, scratch and budget that every match call
 * shares, so records() reads the list the last match left in scratch. The cases cover overlay
 * order and conditions, the overlay observer, the overlay index checked against testing every
 * overlay, costs that stay flat as rooms are added, the selection rule, a worked example with and
 * without padded nodes, null and empty members, the candidate cap and the per-line budget.
 */
#include "match/matcher.h"

#include <string>

#include <gtest/gtest.h>

#include "game/normalize.h"
#include "game/test_json.h"

namespace thicket {

namespace {

// Labels a node by its "id" member, or its text.
std::string label(const Json::Value& node) {
  // Shared by the fixture and the observer recorder, so overlays and records are labelled the same
  // way.
  return node.isObject() ? node.get("id", "?").asString() : node.asString();
}

// Matches lines against one game and tells what each chose.
class Match : public testing::Test {
 protected:
  // Each load replaces both the document and the tree compiled from it. Scratch, tables and budget
  // carry over between loads.
  void load(const std::string& text) {
    document = parse(text);
    normalizeKeys(document);
    tree = std::make_unique<CommandTree>(document);
  }

  // "Label | remainder" for an action, "Label ..." for a command node.
  std::string match(const std::string& line, Overlays overlays = Overlays::kByCondition) {
    const MatchResult result =
        matchLine(*tree, synonyms, variables, line, scratch, budget, overlays);
    // The remainder is a view into scratch. It is copied into the returned string before the next
    // match reuses that storage.
    if (result.value.isNode()) return labelOf(result.value) + " ...";
    return labelOf(result.value) + " |" + std::string(result.remainder) + "|";
  }

  // The records of the last match.
  std::string records() const {
    // scratch.list holds the final records of the last match, in the order the selection scans
    // them.
    return describeCandidates(scratch.list, [this](TreeValue value) { return labelOf(value); });
  }

  std::string labelOf(TreeValue value) const { return label(*tree->source(value)); }

  Json::Value document;
  std::unique_ptr<CommandTree> tree;
  SynonymTable synonyms;
  VariableTable variables;
  MatchScratch scratch;
  WorkBudget budget;
};

TEST_F(Match, OverlaysComeBeforeTheirOwnerNestedFirst) {
  load(R"({"id":"N","*status*":[
      {"id":"A","*if*":"a=1","*status*":{"id":"A1","*if*":"x="}},
      {"id":"B","*if*":"%who%=guard"},
      null, "text", 5, [], {"id":"bad","*if*":["a=1"]},
      {"id":"C","*if*":"k=a=b"},
      {"id":"D","*if*":"a = 1"},
      {"id":"E","*if*":true},
      {"id":"F"}]})");
  // A1 is collected ahead of A and both ahead of N, while D and E are not collected. F has no
  // condition, so collectOverlay never finds it active. With an empty line, the default pass finds
  // no fallback in any of these nodes, so collection alone decides the records.
  variables = {{"a", "1"}, {"[NULL]", "guard"}, {"k", "a=b"}};
  match("");
  EXPECT_EQ("A1(0,0) A(0,0) B(0,0) C(0,0) N(0,0) ", records());

  // With a at 2, A and its nested A1 drop out.
  variables.set("a", "2");
  match("");
  EXPECT_EQ("B(0,0) C(0,0) N(0,0) ", records());
  // kNone skips overlay collection entirely, leaving only the root.
  match("", Overlays::kNone);
  EXPECT_EQ("N(0,0) ", records());
}

TEST_F(Match, OverlayObserverHearsEachOverlayLookedAtInSmallAndIndexedNodes) {
  struct Recorder : OverlayObserver {
    void overlayTested(const OverlayRef& overlay, bool active) override {
      heard += label(*overlay.source()) + (active ? "+ " : "- ");
    }
    std::string heard;
  } recorder;
  std::string members;
  // The second node adds 20 plain members, so the same overlays are also looked at in a node with
  // many members.
  for (int i = 0; i < 20; ++i) members += "\"m" + std::to_string(i) + "\":\"x\",";
  const std::string overlays = R"("*status*":[{"id":"A","*if*":"a=1"},{"id":"B"},5])";
  for (const std::string& node : {"{" + overlays + "}", "{" + members + overlays + "}"}) {
    SCOPED_TRACE(node);
    load(node);
    variables = {{"a", "1"}};
    recorder.heard.clear();
    scratch.overlayObserver = &recorder;
    match("");
    // B has no condition and is reported as inactive. The entry 5 is never reported.
    EXPECT_EQ("A+ B- ", recorder.heard);
  }
}

// Of a node with many overlays, the index picks out those that may hold:
// every table of variables collects the same records as testing them all.
TEST_F(Match, AnOverlayIndexCollectsWhatTestingEveryOverlayCollects) {
  std::string rooms;
  for (int i = 0; i < 20; ++i) {
    rooms += R"({"id":"R)" + std::to_string(i) + R"(","*if*":"room=r)" + std::to_string(i) +
             R"("},)";
  }
  // Twenty room overlays alone reach kIndexedOverlays, so setting an index sends this node through
  // OverlayIndex::mayHold.
  load(R"({"id":"N","*status*":[)" + rooms + R"(
      {"id":"A","*if*":"a=1","*status*":{"id":"A1","*if*":"x="}},
      {"id":"B","*if*":"%who%=guard"}, {"id":"G","*if*":"room=r3"},
      null, "text", 5, [], {"id":"bad","*if*":["a=1"]}, {"id":"U","*if*":"room"},
      {"id":"C","*if*":"k=a=b"}, {"id":"D","*if*":"a = 1"}, {"id":"E","*if*":true},
      {"id":"F"}, {"id":"Z","*if*":"room="}]})");
  // The tables probe the keyed lookup: no variables; two overlays wanting the same value (R3 and
  // G); room set to the empty value; names and values with blanks; a variable named by another's
  // value; and a value that differs only by case.
  const VariableTable kTables[] = {
      {},
      {{"room", "r3"}},
      {{"room", "r3"}, {"a", "1"}, {"x", "y"}},
      {{"room", ""}, {"a", "1"}, {"[NULL]", "guard"}, {"k", "a=b"}, {"a ", " 1"}},
      {{"room", "r19"}, {"who", "room"}, {"r19guard", "x"}},
      {{"room", "R3"}, {"true", "x"}},
  };
  // One index serves every table. A node's entries are built on its first visit from the
  // conditions alone, so later tables read them unchanged.
  OverlayIndex index;
  for (const VariableTable& table : kTables) {
    variables = table;
    // Without the index every overlay is tested, and the indexed run must leave exactly the same
    // records.
    scratch.overlayIndex = nullptr;
    match("");
    const std::string all = records();
    scratch.overlayIndex = &index;
    match("");
    EXPECT_EQ(all, records());
  }
}

// Matching a line in one room of many costs what that room's overlay costs,
// however many rooms there are.
TEST_F(Match, AnIndexedNodeCostsOnlyTheOverlaysThatMayHold) {
  std::uint64_t costs[2];
  for (const int rooms : {1000, 2000}) {
    std::string overlays;
    for (int i = 0; i < rooms; ++i) {
      overlays += std::string(i ? "," : "") + R"({"*if*":"room=r)" + std::to_string(i) +
                  R"(","look":"Room"})";
    }
    load(R"({"*status*":[)" + overlays + R"(], "": "Huh"})");
    // The current room is the middle one: r500 of 1000, or r1000 of 2000.
    variables = {{"room", "r" + std::to_string(rooms / 2)}};
    OverlayIndex index;
    scratch.overlayIndex = &index;
    EXPECT_EQ("Room ||", match("look"));
    // The first line makes the index; those after it read it.
    costs[rooms == 2000] = matchLine(*tree, synonyms, variables, "look", scratch, budget).cost;
    scratch.overlayIndex = nullptr;
    // Without the index every room's condition is tested, so the cost is expected to be at least
    // the room count.
    EXPECT_GE(matchLine(*tree, synonyms, variables, "look", scratch, budget).cost,
              static_cast<std::uint64_t>(rooms));
  }
  // Equal costs show that the indexed line does not grow with the number of rooms, and the bound
  // of 20 caps it outright.
  EXPECT_EQ(costs[0], costs[1]);
  EXPECT_LT(costs[0], 20u);
}

TEST_F(Match, GivesUpACommandNodeToTheNextRecord) {
  // selectCandidate reads only isNode, depth and position, so these values are compared and never
  // looked up in any tree.
  const TreeValue object = TreeValue::node(0);
  const TreeValue action = TreeValue::action(0);
  struct Case {
    const char* what;
    CandidateList list;
    std::size_t want;
  } cases[] = {
      {"single record", {{0, 0, object}}, 0},
      {"deeper wins", {{1, 1, action}, {2, 2, action}, {0, 0, object}}, 1},
      {"earlier position wins",
       {{1, 3, action}, {1, 1, action}, {0, 0, object}}, 1},
      {"tie keeps earlier",
       {{1, 1, action}, {1, 1, action}, {0, 0, object}}, 0},
      {"node given up to a shallower record",
       {{2, 2, action}, {3, 3, object}, {1, 1, action},
        {0, 0, object}}, 2},
      {"scan ending on the tree", {{1, 1, object}, {0, 0, object}}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, selectCandidate(c.list)) << c.what;
  }
}

// The worked example: a tree with an overlay, a synonym, defaults. With
// padding, every command node is large enough to be read through an index,
// and every line must choose the same.
TEST_F(Match, WorkedExampleLinesChooseTheirActions) {
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed nodes" : "small nodes");
    std::string padding;
    // kHashedMembers pads every command node in the second pass, and every line must still choose
    // what it chose before.
    for (std::uint32_t i = 0; indexed && i < kHashedMembers; ++i) {
      padding += "\"pad" + std::to_string(i) + "\": \"Pad\", ";
    }
    load(R"({"id":"T", )" + padding + R"(
      "look": "Look",
      "open": {"id":"Open", )" + padding + R"( "door": "Door", "": "OpenWhat"},
      "*status*": [{"id":"O", )" + padding + R"( "*if*": "door=open", "look": "LookLit",
                    "go": {"id":"Go", "out": "Out"}}],
      "": "Huh"})");
    synonyms["unlock"] = "open";

    variables.set("door", "closed");
    EXPECT_EQ("Door |please |", match("Unlock the door, please"));
    // Door comes from the third word at depth 2. The default pass gives OpenWhat the depth and
    // position of Open, puts it ahead of Open, then adds the root default Huh ahead of the root T.
    EXPECT_EQ("Door(2,3) OpenWhat(1,1) Open(1,1) Huh(0,0) T(0,0) ", records());
    EXPECT_EQ("Huh |go out |", match("go out"));

    variables.set("door", "open");
    EXPECT_EQ("LookLit ||", match("look"));
    // The active overlay O is collected ahead of T. Each of O and T then has its look child placed
    // before it, so LookLit precedes Look.
    EXPECT_EQ("LookLit(1,1) O(0,0) Look(1,1) Huh(0,0) T(0,0) ", records());
    // go alone reaches only node Go, which has no default. The selection gives it up to the root's
    // Huh.
    EXPECT_EQ("Huh |go |", match("go"));
    EXPECT_EQ("Out ||", match("go out"));
    EXPECT_EQ("OpenWhat |box |", match("open box"));
    // No words remain after splitting, so only the root default can be chosen.
    EXPECT_EQ("Huh ||", match(" ?! "));
    // With kNone the overlay holding go is ignored even while the door is open.
    EXPECT_EQ("Huh |go out |", match("go out", Overlays::kNone));
  }
}

TEST_F(Match, NullMembersAreAbsentAndEmptyValuesPresent) {
  load(R"({"id":"T", "a": null, "b": false, "c": 0, "d": "", "e": [], "f": {"id":"F"},
           "": "Huh"})");
  // A null member is not found, so a reaches nothing and the root default keeps the whole line.
  EXPECT_EQ("Huh |a |", match("a"));
  EXPECT_EQ("false ||", match("b"));
  EXPECT_EQ("0 ||", match("c"));
  EXPECT_EQ(" ||", match("d"));
  // f reaches node F, which has no default. F is given up to Huh, whose position 0 leaves f in the
  // remainder.
  EXPECT_EQ("Huh |f |", match("f"));
  load("null");
  // With a null document the chosen value is labelled empty, and every lower-cased word is left in
  // the remainder.
  EXPECT_EQ(" |any words |", match("Any words"));
}

TEST_F(Match, ARepeatedWordAlongAChainStopsGrowingAtTheCap) {
  std::string text = "\"end\"";
  // Each wrap adds a node with id n whose a member holds the previous text, 40 levels deep over
  // "end".
  for (int i = 0; i < 40; ++i) text = "{\"id\":\"n\", \"a\":" + text + "}";
  load(text);
  std::string line;
  for (int i = 0; i < 40; ++i) line += "a ";
  // The records roughly double per word until the cap stops the growth. No record reaches "end",
  // and the chosen record is a node.
  EXPECT_EQ("n ...", match(line)) << "the cap stops the walk short of the action";
  EXPECT_LE(scratch.list.size(), kMaxCandidates);
  EXPECT_EQ(tree->root(), scratch.list.back().value) << "the tree's own record stays last";
}

TEST_F(Match, ALineStopsWorkingWhenItsBudgetIsSpent) {
  // Every word collects a node with many inactive overlays; the line would
  // test 400 * 30,000 conditions.
  std::string overlays;
  for (int i = 0; i < 30000; ++i) overlays += std::string(i ? "," : "") + "{\"*if*\":\"x=1\"}";
  load("{\"w\": {\"*status*\": [" + overlays + "], \"\": \"W\"}, \"\": \"Huh\"}");
  std::string line;
  for (int i = 0; i < 400; ++i) line += "w ";
  const MatchResult result =
      matchLine(*tree, synonyms, variables, line, scratch, budget, Overlays::kByCondition);
  EXPECT_TRUE(budget.exhausted());
  // Each step and each overlay test checks for exhaustion first, so work stops soon after the
  // budget runs out. The overrun is expected to stay under 40,000 units.
  EXPECT_LT(result.cost, WorkBudget::kUnitsPerLine + 40000);
  budget.startLine();
  // After startLine, a one-word line is expected to match as usual and leave the budget unspent.
  EXPECT_EQ("W ||", match("w")) << "a line within the budget is unchanged";
  EXPECT_FALSE(budget.exhausted());
}

}  // namespace

}  // namespace thicket
