/*
 * Tests line matching on JSON trees: splitting a line into lower-cased words, one-step synonym
 * variants, collecting a node's active overlays ahead of it, choosing one record, and whole
 * commands played through a session. parse and join turn game text and word lists into values the
 * cases compare, and describe labels records by depth and position. The WorkedExample fixture owns
 * the streams its session writes to, so each play call empties the output and returns only what
 * that line printed. The last test nests 40 objects to check the candidate cap.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "driver/session.h"
#include "game/game_file.h"
#include "game/normalize.h"
#include "match/candidates.h"
#include "match/process_command.h"
#include "match/tokenizer.h"

namespace {

// A parse failure fails the current test without stopping it. Keys are normalized before the
// document reaches the functions under test.
Json::Value parse(const std::string& text) {
  Json::Value document;
  std::string err;
  EXPECT_TRUE(parseGameText(text, &document, &err)) << err;
  normalizeKeys(document);
  return document;
}

// Each word is bracketed so that word boundaries show in the expected strings: {"a","b"} gives
// "[a][b]", and an empty list gives "".
std::string join(const WordList& words) {
  std::string joined;
  for (const std::string& w : words) joined += "[" + w + "]";
  return joined;
}

TEST(Tokenizer, SplitsAtDelimitersAndLowerCases) {
  struct Case {
    std::string line;
    const char* want;
  } cases[] = {
      {"  Take the RED-apple!! now  ", "[take][the][red][apple][now]"},
      {"", ""},
      {"?!", ""},
      {"\t\r\n", ""},
      {"a,", "[a]"},
      {"don't", "[don][t]"},
      {"pick-up", "[pick][up]"},
      {"x=1", "[x=1]"},
      {"snake_case", "[snake_case]"},
      {"%score%", "[score]"},
      {"*status*", "[status]"},
      {"a\fb\vc \xC3\x84X", "[a\fb\vc][\xC3\x84x]"},
  };
  // The cases show that blanks, hyphens, apostrophes, punctuation and percent or asterisk signs
  // split words, while '=', '_', form feed and vertical tab do not. Non-ASCII bytes pass through
  // while the ASCII letter after them is lower-cased.
  for (Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(c.want, join(tokenizeInput(line))) << c.line;
  }
  // Pins the delimiter set at 34 characters, so adding or dropping a delimiter fails here as well
  // as in the cases above.
  EXPECT_EQ(34u, std::string(kDelimiters).size());
}

TEST(Tokenizer, VariantsTakeOneStepThroughTheSynonymTable) {
  // The table maps a to b and b to c, yet "a" gives only {a, b}: a word gets its direct synonym
  // alone. A word mapped to itself gives one variant, and an unmapped word gives just itself.
  const SynonymTable synonyms{{"get", "take"}, {"a", "b"}, {"b", "c"}, {"self", "self"}};
  EXPECT_EQ((VariantList{"get", "take"}), buildVariants(synonyms, "get"));
  EXPECT_EQ((VariantList{"a", "b"}), buildVariants(synonyms, "a"));
  EXPECT_EQ((VariantList{"self"}), buildVariants(synonyms, "self"));
  EXPECT_EQ((VariantList{"door"}), buildVariants(synonyms, "door"));
}

// Labels each record by the "id" member of its node, or its text.
std::string describe(const CandidateList& list) {
  std::string out;
  for (const Candidate& c : list) {
    const Json::Value& node = *c.node;
    // Object nodes are labelled by id, or "?" when they have none; other values by their text.
    std::string label = node.isObject() ? node.get("id", "?").asString() : node.asString();
    out += label + "(" + std::to_string(c.depth) + "," + std::to_string(c.position) + ") ";
  }
  return out;
}

TEST(Candidates, OverlaysComeBeforeTheirOwnerNestedFirst) {
  const Json::Value node = parse(R"({"id":"N","*status*":[
      {"id":"A","*if*":"a=1","*status*":{"id":"A1","*if*":"x="}},
      {"id":"B","*if*":"%who%=guard"},
      null, "text", 5, [], {"id":"bad","*if*":["a=1"]},
      {"id":"C","*if*":"k=a=b"},
      {"id":"D","*if*":"a = 1"},
      {"id":"E","*if*":true}]})");
  VariableTable vars{{"a", "1"}, {"[NULL]", "guard"}, {"k", "a=b"}};
  CandidateList list;
  // The 2 and 3 passed here are stamped on every record, overlays included, as the (3,2) labels
  // show. A1's empty value holds because x is unset, and it is placed ahead of A.
  collectCandidates(vars, list, node, 2, 3);
  EXPECT_EQ("A1(3,2) A(3,2) B(3,2) C(3,2) N(3,2) ", describe(list));

  // With a at 2, A and its nested A1 drop out together, while B and C do not depend on a.
  vars["a"] = "2";
  list.clear();
  collectCandidates(vars, list, node, 0, 0);
  EXPECT_EQ("B(0,0) C(0,0) N(0,0) ", describe(list));
}

TEST(Candidates, SelectionGivesUpACommandNodeToTheNextRecord) {
  const Json::Value object(Json::objectValue);
  const Json::Value action("x");
  struct Case {
    const char* what;
    CandidateList list;
    std::size_t want;
  } cases[] = {
      {"single record", {{0, 0, &object}}, 0},
      {"deeper wins", {{1, 1, &action}, {2, 2, &action}, {0, 0, &object}}, 1},
      {"earlier position wins", {{1, 3, &action}, {1, 1, &action}, {0, 0, &object}}, 1},
      {"tie keeps earlier", {{1, 1, &action}, {1, 1, &action}, {0, 0, &object}}, 0},
      {"node given up to a shallower record",
       {{2, 2, &action}, {3, 3, &object}, {1, 1, &action}, {0, 0, &object}}, 2},
      {"scan ending on the tree", {{1, 1, &object}, {0, 0, &object}}, 1},
  };
  // A node held as best is always replaced by the next record. In the fifth case the deeper object
  // at index 1 therefore loses to the action at index 2.
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, selectCandidate(c.list)) << c.what;
  }
}

// The worked example: a tree with an overlay, a synonym, defaults.
class WorkedExample : public testing::Test {
 protected:
  WorkedExample() : session(in, out, err) {
    tree = parse(R"({
      "look": "Look",
      "open": {"door": "Door", "": "OpenWhat"},
      "*status*": [{"*if*": "door=open", "look": "LookLit",
                    "go": {"out": "Out"}}],
      "": "Huh %remainder%."})");
    // unlock maps to open, so "Unlock the door" walks the open member.
    session.synonyms["unlock"] = "open";
  }

  std::string play(std::string line) {
    out.str("");
    processCommand(session, tree, line);
    return out.str();
  }

  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  // The session is declared after the streams it is built on, so they are constructed before it.
  Session session;
  Json::Value tree;
};

TEST_F(WorkedExample, LinesChooseTheirActions) {
  session.variables["door"] = "closed";
  // The synonym turns Unlock into open and door reaches Door at the third word. The remainder
  // starts after that word: "please ".
  EXPECT_EQ("Door\n", play("Unlock the door, please"));
  EXPECT_EQ("please ", session.variables["remainder"]);
  // While the door is closed, the overlay that holds go is inactive, so the root default takes the
  // whole line.
  EXPECT_EQ("Huh go out .\n", play("go out"));

  session.variables["door"] = "open";
  // LookLit and Look tie on depth and position. The overlay's record comes first, so it is kept.
  EXPECT_EQ("LookLit\n", play("look"));
  EXPECT_EQ("", session.variables["remainder"]);
  EXPECT_EQ("Huh go .\n", play("go"));
  EXPECT_EQ("Out\n", play("go out"));
  // box is not a member of open, so open's empty-key default is chosen, and box is left over.
  EXPECT_EQ("OpenWhat\n", play("open box"));
  EXPECT_EQ("box ", session.variables["remainder"]);
  // A line made only of delimiters has no words, so the root default is chosen with an empty
  // remainder.
  EXPECT_EQ("Huh .\n", play(" ?! "));
}

TEST_F(WorkedExample, ARepeatedWordAlongAChainStopsGrowingAtTheCap) {
  Json::Value chain("end");
  for (int i = 0; i < 40; ++i) {
    Json::Value node(Json::objectValue);
    node["a"] = chain;
    chain = node;
  }
  std::string line;
  for (int i = 0; i < 40; ++i) line += "a ";
  CandidateList list;
  // Each word "a" moves every node record one level deeper and keeps the record itself, so the
  // list roughly doubles per word until kMaxCandidates holds it back.
  collectCandidates(session.variables, list, chain, 0, 0);
  std::string copy = line;
  for (const std::string& word : tokenizeInput(copy)) {
    expandCandidates(session.variables, list, VariantList{word}, 1);
  }
  EXPECT_LE(list.size(), kMaxCandidates);
  EXPECT_EQ(&chain, list.back().node) << "the tree's own record stays last";
  out.str("");
  processCommand(session, chain, line);
  EXPECT_EQ("...\n", out.str()) << "the cap stops the walk short of the action";
}

}  // namespace
