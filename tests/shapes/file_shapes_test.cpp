// One table of the shapes a game file's command tree can take, on which every
// part that reads the tree must agree about what a typed line can reach:
// play, Tab completion's words, exploration's lines, coverage's actions and
// the checker. In each game the start sets v to 1, so that every overlay
// whose condition can hold does; an action "R<n>" can be reached, an action
// "U<n>" cannot, and the checker warns of the shape that hides it.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/checker.h"
#include "driver/vocabulary.h"
#include "game/game.h"
#include "testrun/coverage.h"
#include "testrun/explore.h"
#include "testrun/replay.h"

using namespace thicket;
using namespace thicket::check;
using namespace thicket::testrun;
using namespace thicket::driver;

namespace {

struct Case {
  std::string what;
  std::string synonyms;  // the "synonyms" member's array, inside its brackets
  std::string tree;      // the "game" member
  std::string lines;     // exploration's commands, each followed by "|"
  std::string words;     // Tab completion's words, each followed by " "
  std::string reached;   // the actions a play of those lines runs, in order of name
  std::string warnings;  // the checker's codes of warnings, each followed by " "
};

// Joins items, each followed by separator.
template <typename Items>
std::string joined(const Items& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) text += item + separator;
  return text;
}

const std::string kLong(1100, 'a');
const std::string kFar(600, 'b');
const std::string kFarther(604, 'c');

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"*status* as an object", "", R"({"*status*": {"*if*": "v=1", "look": "R1"}})",
       "look|", "look ", "R1 ", ""},
      {"*status* as an array, with what is no overlay",
       "", R"({"*status*": [null, {"*if*": "v=1", "look": "R1"}, "text", 3]})",
       "look|", "look ", "R1 ", "bad-overlay bad-overlay bad-overlay "},
      {"*status* holding an array of overlays",
       "", R"({"*status*": [[{"*if*": "v=1", "hidden": "U1"}]], "look": "R1"})",
       "look|", "look ", "R1 ", "bad-overlay "},
      {"*status* as a text", "", R"({"*status*": "v=1", "look": "R1"})",
       "look|", "look ", "R1 ", "bad-overlay "},
      {"*if* without =", "", R"({"*status*": {"*if*": "v", "never": "U1"}, "look": "R1"})",
       "look|", "look ", "R1 ", "bad-condition "},
      {"*if* as a number", "", R"({"*status*": {"*if*": 1, "never": "U1"}, "look": "R1"})",
       "look|", "look ", "R1 ", "bad-condition "},
      {"*if* as a boolean", "", R"({"*status*": {"*if*": true, "never": "U1"}, "look": "R1"})",
       "look|", "look ", "R1 ", "bad-condition "},
      {"*if* as an array", "", R"({"*status*": {"*if*": ["v=1"], "never": "U1"}, "look": "R1"})",
       "look|", "look ", "R1 ", "bad-condition "},
      {"*if* as an object",
       "", R"({"*status*": {"*if*": {"v": "1"}, "never": "U1"}, "look": "R1"})",
       "look|", "look ", "R1 ", "bad-condition "},
      {"*if* missing", "", R"({"*status*": {"never": "U1"}, "look": "R1"})",
       "look|", "look ", "R1 ", "bad-condition "},
      {"*if* with a reference", "", R"({"*status*": {"*if*": "v=%v%", "seen": "R1"}})",
       "seen|", "seen ", "R1 ", ""},
      // The members of an object that is a default are read by no line.
      {"\"\" keys, and an object as a default",
       "", R"({"": "R1", "open": {"": "R2", "door": "R3"}, "x": {"": {"deep": "U1"}}})",
       "open|open door|x|", "door open x ", "R1 R2 R3 ", "default-member "},
      {"null members", "", R"({"gone": null, "look": {"up": null, "": "R1"}})",
       "look|", "look ", "R1 ", "null-member null-member "},
      {"a key over 1023 bytes", "", R"({")" + kLong + R"(": "U1", "look": "R1"})",
       "look|", "look ", "R1 ", "untypable-path "},
      {"a key over 1023 bytes, with a synonym", R"({"word": ")" + kLong + R"(", "subs": ["long"]})",
       R"({")" + kLong + R"(": "R2", "look": "R1"})", "long|look|", "long look ", "R1 R2 ", ""},
      {"a key holding a NUL", "", R"({"a\u0000b": {"under": "U1"}, "look": "R1"})",
       "look|", "look ", "R1 ", "untypable-path "},
      {"a key holding a blank, with a synonym", R"({"word": "pick up", "subs": ["grab"]})",
       R"({"pick up": "R1"})", "grab|", "grab pick up ", "R1 ", ""},
      // Reserved keys are never words, not even through a synonym.
      {"synonyms for the reserved keys",
       R"({"word": "*status*", "subs": ["state"]}, {"word": "*if*", "subs": ["when"]})",
       R"({"*status*": {"*if*": "v=1", "look": "R1"}, "*if*": "U1", "": "R2"})",
       "look|state|when|", "if look state status when ", "R1 R2 ", "unused-synonym unused-synonym "},
      {"a path over 1023 bytes",
       "", R"({")" + kFar + R"(": {")" + kFarther + R"(": "U1", "d": "R1"}})",
       kFar + "|" + kFar + " d|", kFar + " d ", "R1 ", "untypable-path "},
  };
  return kCases;
}

TEST(FileShapes, EveryReaderAgreesWhatATypedLineReaches) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::string text = R"({"synonyms": [)" + c.synonyms + R"(], "start": "s:v=1", "game": )" +
                             c.tree + "}";
    Game game;
    std::string err;
    ASSERT_TRUE(game.loadBytes(text, &err, Game::Text::kKeep)) << err;
    const Json::Value& document = game.json();

    // Exploration types these lines, and completion offers these words.
    const Vocabulary vocabulary = gatherVocabulary(game.document(), game.synonyms());
    EXPECT_EQ(c.lines, joined(vocabulary.commands, "|"));
    EXPECT_EQ(c.words, joined(gameVocabulary(game.document(), game.synonyms()), " "));

    // Played, the lines reach every action that coverage lists, and only those.
    std::string typed;
    for (const std::string& line : vocabulary.commands) typed += line + "\n";
    Coverage coverage(document, game.synonyms());
    const std::string output = playInput(game, typed, &coverage).output;
    std::set<std::string> played;
    std::set<std::string> listed;
    for (const char* marker : {"R1", "R2", "R3", "U1"}) {
      if (output.find(marker) != std::string::npos) played.insert(marker);
    }
    for (const CoverageItem& item : coverage.items()) {
      if (item.kind != CoverageItem::Kind::kAction || item.path == "start") continue;
      listed.insert(item.value->asString());
      EXPECT_LT(0u, item.hits) << item.path;
    }
    EXPECT_EQ(c.reached, joined(played, " ")) << output;
    EXPECT_EQ(c.reached, joined(listed, " "));

    // The checker warns of each shape that leaves an action out of reach.
    std::string warnings;
    for (const check::Finding& finding : checkGame(game)) {
      // Most of these games read v only where an overlay can hold.
      if (finding.severity == check::Severity::kWarning && finding.code != "unread-variable") {
        warnings += finding.code + " ";
      }
    }
    EXPECT_EQ(c.warnings, warnings);
  }
}

}  // namespace
