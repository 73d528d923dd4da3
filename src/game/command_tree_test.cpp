/*
 * Tests how CommandTree flattens a loaded game document. An action becomes a run of items whose
 * first item's size spans the whole run. A node becomes members with a fallback for the "" key,
 * overlays taken from "*status*" with optional conditions, and a slot table once it is large
 * enough. Each case parses JSON text through loaded, then builds the tree directly or through
 * ofDocument with a Links choice, and the helpers print the contents as strings for comparison.
 */
#include "game/command_tree.h"

#include <string>

#include <gtest/gtest.h>

#include "game/normalize.h"
#include "game/test_json.h"

namespace thicket {

namespace {

// Every tree here is built from the normalized document, so expectations such as 'look' for "Look"
// are written for the keys as this step leaves them.
Json::Value loaded(const std::string& text) {
  Json::Value document = parse(text);
  normalizeKeys(document);
  return document;
}

// The items of the action at index, as "kind:text" (T text, S a string's
// text, A array with its size, O object), each followed by a blank.
std::string items(const CommandTree& tree, std::uint32_t action) {
  std::string out;
  // The first item's size counts itself and everything nested under it. For ["b", [], ["c"]] it is
  // 5: the array, "b", the empty array, and two items for the array holding "c".
  const std::uint32_t end = action + tree.item(action).size;
  for (std::uint32_t i = action; i < end; ++i) {
    const ActionItem& item = tree.item(i);
    switch (item.kind()) {
      case ActionItem::Kind::kText:
        out += std::string(item.isString ? "S:" : "T:") + std::string(tree.textOf(item));
        break;
      case ActionItem::Kind::kArray:
        out += "A" + std::to_string(item.size);
        break;
      case ActionItem::Kind::kObject:
        out += "O";
        break;
    }
    out += " ";
  }
  return out;
}

// The keys of a node's members in order, each followed by a blank.
std::string keys(const CommandTree& tree, const TreeNode& node) {
  std::string out;
  for (std::uint32_t m = node.members; m < node.members + node.memberCount; ++m) {
    out += "'" + std::string(tree.keyOf(tree.member(m))) + "' ";
  }
  return out;
}

TEST(CommandTree, AnActionIsTheItemsItRunsWithTheLibrarysTextOfEachValue) {
  struct Case {
    const char* action;
    const char* want;
  } cases[] = {
      {R"("Hi.")", "S:Hi. "},
      {"null", "T: "},
      {"true", "T:true "},
      {"-42", "T:-42 "},
      {"0.5", "T:0.5 "},
      {"{}", "O "},
      {"[]", "A1 "},
      {R"(["a", ["b", [], ["c"]], {"x": 1}, null, false])", "A10 S:a A5 S:b A1 A2 S:c O T: T:false "},
  };
  for (const Case& c : cases) {
    // Each action is wrapped as the value of "start"; kDrop is enough because no case here reads
    // sources.
    const CommandTree tree = CommandTree::ofDocument(
        loaded(std::string(R"({"start": )") + c.action + "}"), CommandTree::Links::kDrop);
    EXPECT_EQ(c.want, items(tree, tree.start())) << c.action;
  }
  // A document with no "start" member still yields an action, a single null item.
  const CommandTree tree =
      CommandTree::ofDocument(loaded(R"({"game": {}})"), CommandTree::Links::kDrop);
  EXPECT_EQ("T: ", items(tree, tree.start())) << "a missing start runs as null";
}

TEST(CommandTree, ANodeHoldsItsWordsItsDefaultAndItsOverlaysButNoReservedKey) {
  const CommandTree tree(loaded(R"({
      "": "Huh", "Look": "Dark.", "gone": null, "*if*": "x=1", "open": {"door": "Opened."},
      "*status*": [{"*if*": "lamp=on", "look": "Lit."}, null, {"*if*": 5}, {"look": "Never."}]})"));
  ASSERT_TRUE(tree.root().isNode());
  const TreeNode& root = tree.node(tree.root().index());
  EXPECT_EQ("'' 'look' 'open' ", keys(tree, root));
  // "" sorts before every other key, so the first member is the one the fallback points to.
  EXPECT_EQ(tree.member(root.members).value, root.fallback);
  // Reserved keys and words whose value is null leave no member, so find misses them.
  EXPECT_EQ(nullptr, tree.find(root, "*if*", hashKey("*if*")));
  EXPECT_EQ(nullptr, tree.find(root, "*status*", hashKey("*status*")));
  EXPECT_EQ(nullptr, tree.find(root, "gone", hashKey("gone")));

  // The numeric condition keeps its text "5", and the element with no "*if*" becomes an overlay
  // without a condition.
  ASSERT_EQ(3u, root.overlayCount) << "a null element is no overlay";
  const NodeOverlay& lit = tree.overlay(root.overlays);
  EXPECT_TRUE(lit.hasCondition);
  const Condition condition = tree.conditionOf(lit);
  EXPECT_EQ("lamp=on", condition.text);
  EXPECT_EQ("lamp", condition.name);
  EXPECT_EQ("on", condition.value);
  EXPECT_EQ("'look' ", keys(tree, tree.node(lit.node))) << "the condition is no word";
  EXPECT_EQ("5", tree.conditionOf(tree.overlay(root.overlays + 1)).text);
  EXPECT_FALSE(tree.overlay(root.overlays + 2).hasCondition);
}

TEST(CommandTree, LargeNodesAreSearchedThroughTheirTableAndSmallOnesInOrder) {
  for (const int count : {3, 40}) {
    SCOPED_TRACE(count);
    std::string text = "{";
    for (int i = 0; i < count; ++i) text += "\"w" + std::to_string(i) + "\": \"T\", ";
    const CommandTree tree(loaded(text + R"("": "D"})"));
    const TreeNode& root = tree.node(tree.root().index());
    // The root holds count words plus the "" member. A table is built only when that total reaches
    // kHashedMembers, and the two counts fall on either side of that threshold, so both search
    // paths are exercised.
    EXPECT_EQ(count + 1 >= static_cast<int>(kHashedMembers), root.slotCount != 0);
    for (int i = 0; i < count; ++i) {
      const std::string word = "w" + std::to_string(i);
      const NodeMember* member = tree.find(root, word, hashKey(word));
      ASSERT_NE(nullptr, member) << word;
      EXPECT_EQ(word, tree.keyOf(*member));
    }
    // A prefix of every key must miss, whichever search is used.
    EXPECT_EQ(nullptr, tree.find(root, "w", hashKey("w")));
  }
}

TEST(CommandTree, KeysOfEverySizeAreFoundWholeBesideTheConditions) {
  // Short keys stand in their member, longer ones after the node's overlays
  // with the conditions: in a node read in order and in a hashed one.
  const std::string words[] = {"a", "seven77", "eight888", "nine99999",
                               "a-key-much-longer-than-eight", std::string("n\0l", 3)};
  // With no filler the node is read in order; 20 filler members give it slots.
  for (const int filler : {0, 20}) {
    SCOPED_TRACE(filler);
    std::string text = R"({"*status*": [{"*if*": "mode=a-condition-of-some-length", "x": 1},
                                        {"*if*": "m=1", "long-overlay-key": 2}])";
    for (const std::string& word : words) {
      text += ", \"" + (word.find('\0') != std::string::npos ? "n\\u0000l" : word) + "\": 3";
    }
    for (int i = 0; i < filler; ++i) text += ", \"f" + std::to_string(i) + "\": 4";
    const CommandTree tree(loaded(text + "}"));
    const TreeNode& root = tree.node(tree.root().index());
    EXPECT_EQ(filler != 0, root.slotCount != 0);
    for (const std::string& word : words) {
      const NodeMember* member = tree.find(root, word, hashKey(word));
      ASSERT_NE(nullptr, member) << word;
      EXPECT_EQ(word, tree.keyOf(*member));
      // Dropping the last byte checks that whole keys are compared: "a" becomes "", and the NUL
      // key becomes "n\0".
      const std::string shorter = word.substr(0, word.size() - 1);
      EXPECT_EQ(nullptr, tree.find(root, shorter, hashKey(shorter))) << shorter;
    }
    ASSERT_EQ(2u, root.overlayCount);
    EXPECT_EQ("mode=a-condition-of-some-length",
              tree.conditionOf(tree.overlay(root.overlays)).text);
    const NodeOverlay& second = tree.overlay(root.overlays + 1);
    EXPECT_EQ("m=1", tree.conditionOf(second).text);
    EXPECT_EQ("'long-overlay-key' ", keys(tree, tree.node(second.node)));
  }
}

TEST(CommandTree, ValuesKeepWhereTheyStandAndLinksOnlyWhenAsked) {
  const Json::Value document = loaded(R"({"start": ["a", "b"], "game": {"x": "X"}})");
  const CommandTree linked = CommandTree::ofDocument(document, CommandTree::Links::kKeep);
  // The start item is the array itself, followed by "a" and then "b", so start + 2 is "b".
  const std::uint32_t second = linked.start() + 2;
  EXPECT_EQ(static_cast<std::uint32_t>(document["start"][1].getOffsetStart()),
            linked.item(second).start);
  EXPECT_EQ(&document["start"][1], linked.itemSource(second));
  EXPECT_EQ(&document["game"], linked.source(linked.root()));

  const CommandTree bare = CommandTree::ofDocument(document, CommandTree::Links::kDrop);
  // Dropping links changes only the sources; item offsets stay the same.
  EXPECT_EQ(linked.item(second).start, bare.item(second).start);
  EXPECT_EQ(nullptr, bare.itemSource(second));
  EXPECT_EQ(nullptr, bare.source(bare.root()));
}

}  // namespace

}  // namespace thicket
