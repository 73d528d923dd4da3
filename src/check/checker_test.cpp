/*
 * Tests checkGame, checkGameBytes and stateMap end to end on small game texts written as JSON.
 * Most tests compare a compact string of findings with what is expected. findingsOf gives each
 * finding's code with its line:column, found through a LineIndex; relatedOf also gives the places
 * each message names. Columns are 1-based and point at a key's opening quote, or at a string's.
 * One test changes the hash key through hash_testing and restores the process key before it ends.
 */
#include "check/checker.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_file.h"
#include "game/hash_key.h"

namespace thicket::check {

namespace {

// A load failure fails the test and yields no findings, so the comparison that follows fails as
// well.
std::vector<Finding> findingsIn(const std::string& text) {
  Game game;
  std::string err;
  if (!game.loadBytes(text, &err, Game::Text::kKeep)) {
    ADD_FAILURE() << "load failed: " << err;
    return {};
  }
  return checkGame(game);
}

// The findings of a game as "code@line:column" words, in order.
std::string findingsOf(const std::string& text) {
  const LineIndex lines(text);
  std::string result;
  for (const Finding& finding : findingsIn(text)) {
    std::size_t line = 0;
    std::size_t column = 0;
    // Offsets become 1-based lines and columns. In {"synonyms":[],"game":{"a":1,"a":2}}, the
    // second key's quote is byte 30, so its duplicate-key finding reads 1:30.
    lines.locate(finding.offset, &line, &column);
    if (!result.empty()) result += ' ';
    result += finding.code + "@" + std::to_string(line) + ":" + std::to_string(column);
  }
  return result;
}

// Findings do not depend on the key of the hash that tables are searched
// with: nothing is walked in the order of their slots.
TEST(CheckGame, FindingsAreTheSameWhateverTheHashKey) {
  // Each of the 200 keys "k0" to "k199" holds a c: that runs its own action, giving many findings
  // of one code whose order must not follow the table slots.
  std::string game = R"({"synonyms": [{"word": "look", "subs": ["ab", "cd", "ef", "look"]},
      {"word": "take", "subs": ["gh", "ij", "cd"]}, {"word": "x", "subs": ["y"]}],
      "game": {"": "Eh?", "look": "%nowhere%", "y": "Y.", "take": {"": "Take what?")";
  for (int i = 0; i < 200; ++i) {
    game += ", \"k" + std::to_string(i) + "\": \"c:k" + std::to_string(i) + "\"";
  }
  game += "}, \"gh\": \"s:Hm\"}}";
  std::vector<std::string> seen;
  // Settings 0 to 2 use explicit keys; setting 3 uses the public hash.
  for (int setting = 0; setting < 4; ++setting) {
    if (setting == 3) {
      hash_testing::usePublicHash();
    } else {
      hash_testing::useKey(0x51u * setting, 0x7u + setting);
    }
    std::string all;
    for (const Finding& finding : findingsIn(game)) {
      all += finding.code + "@" + std::to_string(finding.offset) + " " + finding.message + "\n";
    }
    seen.push_back(all);
  }
  // Restoring the process key keeps the change from reaching later tests.
  hash_testing::useProcessKey();
  EXPECT_FALSE(seen[0].empty());
  // Code, offset and message of every finding must match those made under the first setting.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[0], seen[i]);
}

TEST(CheckGame, JudgesVariablesOnlyByNamesWrittenOut) {
  struct Case {
    const char* what;
    std::string game;
    std::string findings;
  };
  // Names built from references are neither counted as sets nor matched. So "door", which is only
  // set, is reported unread at 1:50, although %who% may become door. A directive's text ends at
  // its first NUL, so %b% after it is no read. Plain text is read whole, so the same %b% is an
  // unset read.
  const Case kCases[] = {
      {"set and read", R"({"synonyms":[],"start":["s:a=1","%a%"]})", ""},
      {"remainder needs no s:", R"({"synonyms":[],"start":["%remainder%","s:remainder=x"]})", ""},
      {"prompt form sets the whole text", R"({"synonyms":[],"start":["s:my name","%my name%"]})",
       ""},
      {"empty name", R"({"synonyms":[],"start":["s:=x","[%%]"]})", ""},
      {"read once per text", R"({"synonyms":[],"start":["%a% %a%"]})", "unset-variable@1:25"},
      {"built set name is skipped",
       R"({"synonyms":[],"start":["s:%who%=x","s:who=door","s:door=1"]})",
       "unread-variable@1:50"},
      {"built condition name is skipped",
       R"({"synonyms":[],"game":{"*status*":{"*if*":"%who%=a","x":1}},"start":"s:who=b"})",
       ""},
      {"condition value references are reads",
       R"({"synonyms":[],"game":{"*status*":{"*if*":"a=%b%","x":1}},"start":"s:a=1"})",
       "unset-variable@1:43"},
      {"condition with only a reference may get its = from it",
       R"({"synonyms":[],"game":{"*status*":{"*if*":"%c%","x":1}},"start":"s:c=a=1"})", ""},
      {"directive text stops at NUL",
       "{\"synonyms\":[],\"start\":\"s:a=1\\u0000%b%\",\"end\":\"%a%\"}", ""},
      {"plain text is read whole",
       "{\"synonyms\":[],\"start\":\"x\\u0000%b%\"}", "unset-variable@1:24"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.findings, findingsOf(c.game));
  }
}

TEST(CheckGame, FollowsKeyNormalization) {
  struct Case {
    const char* what;
    std::string game;
    std::string findings;
  };
  // Keys are compared without case. An exact repeat gives duplicate-key, and another spelling
  // gives case-collision at each loser: Go, go, Go gives a collision at 31 and a duplicate at 38.
  // Keys of objects inside nested arrays are not folded, but such an object is an action-object.
  const Case kCases[] = {
      {"repeat of one spelling", R"({"synonyms":[],"game":{"a":1,"a":2}})", "duplicate-key@1:30"},
      {"collision reported at the losers",
       R"({"synonyms":[],"game":{"look":1,"LOOK":2,"Look":3}})",
       "case-collision@1:24 case-collision@1:33"},
      {"repeat and collision",
       R"({"synonyms":[],"game":{"Go":1,"go":2,"Go":3}})",
       "case-collision@1:31 duplicate-key@1:38"},
      {"objects in nested arrays keep their case, and are no action",
       R"({"synonyms":[],"start":[["x",{"A":1,"a":2}]]})", "action-object@1:30"},
      {"top level collides too", R"({"synonyms":[],"Start":"a","start":"b"})",
       "case-collision@1:28"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.findings, findingsOf(c.game));
  }
}

TEST(CheckGame, ReportsEachOverlayProblemOnce) {
  // A null *if* gives only bad-condition. In the overlay array, the null and "a" are one
  // bad-overlay each. The valid overlay's condition "a=" still names a, which is never set.
  EXPECT_EQ("bad-condition@1:36",
            findingsOf(R"({"synonyms":[],"game":{"*status*":{"*if*":null,"x":1}}})"));
  EXPECT_EQ("bad-overlay@1:36 bad-overlay@1:41 unset-variable@1:53",
            findingsOf(R"({"synonyms":[],"game":{"*status*":[null,"a",{"*if*":"a=","x":1}]}})"));
  EXPECT_EQ("null-member@1:24", findingsOf(R"({"synonyms":[],"game":{"*status*":null}})"));
}

TEST(CheckGame, ComparesTestedValuesWithTheValuesSet) {
  struct Case {
    const char* what;
    std::string game;
    std::string findings;
  };
  // Builds a start array plus one *status* overlay with the given condition; column 61 is that
  // condition.
  const auto overlay = [](const std::string& start, const std::string& condition) {
    return R"({"synonyms":[],"start":[)" + start + R"(],"game":{"*status*":{"*if*":")" +
           condition + R"(","x":"y"}}})";
  };
  // A value typed by the player (the s:a prompt form) or taken from a reference may be anything,
  // so no never-set-value is reported. "s:a =1" sets a variable named with a trailing blank, so a
  // stays unset where it is tested.
  const Case kCases[] = {
      {"a value that is set", overlay(R"("s:a=1")", "a=1"), ""},
      {"a value that is not", overlay(R"("s:a=1")", "a=2"), "never-set-value@1:61"},
      {"the empty value", overlay(R"("s:a=1")", "a="), ""},
      {"a value from the player", overlay(R"("s:a")", "a=2"), ""},
      {"a value from a reference", overlay(R"("s:a=%b%","s:b=1")", "a=2"), ""},
      {"a name from a reference", overlay(R"("s:a=1","s:%b%=2","s:b=a")", "a=2"), ""},
      {"remainder", overlay(R"("s:remainder=1")", "remainder=2"), ""},
      {"a blank before the =", overlay(R"("s:a =1")", "a=1"),
       "stray-blank@1:25 unread-variable@1:25 unset-variable@1:62"},
      {"a value that starts with a blank", overlay(R"("s:a= 1")", "a= 1"), ""},
      {"a tested value with a blank", overlay(R"("s:a=1")", "a=1 "), "stray-blank@1:61"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.findings, findingsOf(c.game));
  }
}

TEST(CheckGame, FollowsMovesFromTheStart) {
  struct Case {
    const char* what;
    std::string game;
    std::string findings;
  };
  // Two rooms: what the action under a=x runs, what the one under a=y runs,
  // and what start runs.
  const auto rooms = [](const std::string& underX, const std::string& underY,
                        const std::string& start) {
    return R"({"synonyms":[],"start":[)" + start +
           R"(],"game":{"*status*":[{"*if*":"a=x","m":[)" + underX +
           R"(]},{"*if*":"a=y","n":[)" + underY + R"(]}]}})";
  };
  // The start sets a to the empty value, so in the first row neither x nor y is reached. Moves
  // after a c: in an action are taken as possible from any value, which reaches x; the only
  // finding left is the unknown word q.
  const Case kCases[] = {
      {"each only from the other", rooms(R"("s:a=y")", R"("s:a=x")", R"("s:a=")"),
       "unreachable-value@1:61 unreachable-value@1:90"},
      {"one set from the start", rooms(R"("s:a=y")", R"("s:a=x")", R"("s:a=y")"), ""},
      {"after a c: anything goes", rooms(R"("s:a=y")", R"("c:q","s:a=x")", R"("s:a=")"),
       "unknown-command-word@1:101"},
      {"from an s: before it in the action", rooms(R"("s:a=y")", R"("s:a=z","s:a=x")",
                                                   R"("s:a=z","s:a=y")"),
       ""},
      {"a value from the player", rooms(R"("s:a=y")", R"("s:a=x")", R"("s:a")"), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.findings, findingsOf(c.game));
  }
}

TEST(CheckGame, DrawsEachValueAndEachMoveOnce) {
  // The end action's s:room=z adds no node. c is only tested and never set, so it is dashed. The
  // second s:room=a under back runs after the first, which gives the a -> a edge. go b sits under
  // no overlay, so it runs from any state.
  const std::string game = R"({"synonyms":[],"start":"s:room=a",
    "game":{"go":{"b":"s:room=b"},"*status*":[
      {"*if*":"room=b","back":["s:room=a","s:room=a"]},{"*if*":"room=c","x":"y"}]},
    "end":"s:room=z"})";
  Game loaded;
  std::string err;
  ASSERT_TRUE(loaded.loadBytes(game, &err, Game::Text::kKeep)) << err;
  std::string dot;
  ASSERT_TRUE(stateMap(loaded, "room", &dot));
  EXPECT_EQ(
      "digraph \"room\" {\n"
      "  rankdir=LR;\n"
      "  node [shape=box, style=rounded];\n"
      "  \"%start\" [shape=point, label=\"\"];\n"
      "  \"a\" [label=\"a\"];\n"
      "  \"b\" [label=\"b\"];\n"
      "  \"c\" [label=\"c\", style=\"rounded,dashed\"];\n"
      "  \"%any\" [shape=plaintext, label=\"any state\"];\n"
      "  \"b\" -> \"a\" [label=\"back\"];\n"
      "  \"a\" -> \"a\" [label=\"back\"];\n"
      "  \"%any\" -> \"b\" [label=\"go b\"];\n"
      "  \"%start\" -> \"a\";\n"
      "}\n",
      dot);
  // door is neither set nor tested, so no map is written.
  EXPECT_FALSE(stateMap(loaded, "door", &dot));
}

TEST(CheckGame, KnowsTheReservedWords) {
  struct Case {
    const char* what;
    std::string game;
    std::string findings;
  };
  // Top-level members match in any case. Starred or half-starred keys that a synonym leads to are
  // not flagged. "*lamp" is near no reserved word, so it is reported as untypable-key instead.
  const Case kCases[] = {
      {"top-level members in any case", R"({"Synonyms":[],"START":"a","End":"b","GAME":{}})", ""},
      {"an unknown top-level member", R"({"synonyms":[],"strat":"a"})", "unknown-member@1:16"},
      {"a misspelt *status*", R"({"synonyms":[],"game":{"*stats*":{"*if*":"a=1"}}})",
       "unknown-reserved-word@1:24"},
      {"a starred key a synonym leads to",
       R"({"synonyms":[{"word":"*x*","subs":["x"]}],"game":{"*x*":"y"}})", ""},
      {"*if* outside an overlay", R"({"synonyms":[],"game":{"a":{"*if*":"b"}}})",
       "misplaced-if@1:29"},
      {"*status with its closing star left out",
       R"({"synonyms":[],"game":{"*status":{"*if*":"a=1"}}})", "near-reserved-word@1:24"},
      {"a half-starred key a synonym leads to",
       R"({"synonyms":[{"word":"*if","subs":["x"]}],"game":{"*if":"y"}})", ""},
      {"a half-starred key far from any reserved word",
       R"({"synonyms":[],"game":{"*lamp":"y"}})", "untypable-key@1:24"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.findings, findingsOf(c.game));
  }
}

TEST(CheckGame, WritesAtMostTheCapOfEachCodeAndCountsTheRest) {
  // Two unknown directives more than the cap, each text 5 bytes after the
  // last, then an unset variable, whose code has a cap of its own.
  const std::string head = R"({"synonyms":[],"start":[)";
  std::string game = head;
  // Each "x:", entry is 5 bytes, so finding i is at head.size() + 5 * i.
  for (std::size_t i = 0; i < kMaxFindingsPerCode + 2; ++i) game += "\"x:\",";
  game += R"("%u%"]})";
  const std::vector<Finding> findings = findingsIn(game);
  // That is the capped findings, one note counting the rest, and the unset variable, whose code
  // has a cap of its own.
  ASSERT_EQ(kMaxFindingsPerCode + 2, findings.size());
  for (std::size_t i = 0; i < kMaxFindingsPerCode; ++i) {
    EXPECT_EQ("unknown-directive", findings[i].code);
    EXPECT_EQ(head.size() + 5 * i, findings[i].offset);
  }
  const Finding& rest = findings[kMaxFindingsPerCode];
  EXPECT_EQ(Severity::kNote, rest.severity);
  EXPECT_EQ("unknown-directive", rest.code);
  EXPECT_EQ(head.size() + 5 * kMaxFindingsPerCode, rest.offset) << "at the first left out";
  EXPECT_EQ("2 more findings with this code, the first of them here, are not written; at most " +
                std::to_string(kMaxFindingsPerCode) + " are written for each code",
            rest.message);
  EXPECT_EQ("unset-variable", findings.back().code);
}

}  // namespace

namespace {

// The places that each finding's message names, as "code@line:column>line:column..." words.
std::string relatedOf(const std::string& text) {
  const LineIndex lines(text);
  const auto place = [&lines](std::size_t offset) {
    std::size_t line = 0;
    std::size_t column = 0;
    lines.locate(offset, &line, &column);
    return std::to_string(line) + ":" + std::to_string(column);
  };
  std::string result;
  for (const Finding& finding : findingsIn(text)) {
    // Findings without related places are left out of the string.
    if (finding.related.empty()) continue;
    if (!result.empty()) result += ' ';
    result += finding.code + "@" + place(finding.offset);
    for (const std::size_t offset : finding.related) result += ">" + place(offset);
  }
  return result;
}

TEST(CheckGame, NamesThePlacesThatMessagesSpeakOf) {
  struct Case {
    const char* what;
    std::string game;
    std::string related;
  };
  // A case-collision is reported at the loser, pointing at the spelling that keeps its value. In
  // the second row, "look" at 24 points at "Look" at 35, so the last spelling wins.
  const Case kCases[] = {
      {"the first of two keys", R"({"synonyms":[],"game":{"a":"x","a":"y"}})",
       "duplicate-key@1:32>1:24"},
      {"the key that keeps its value", R"({"synonyms":[],"game":{"look":"x","Look":"y"}})",
       "case-collision@1:24>1:35"},
      {"the key of a reversed synonym",
       R"({"synonyms":[{"word":"gear","subs":["cog"]}],"game":{"cog":"x"}})",
       "reversed-synonym@1:22>1:54"},
      {"the word that a substitute was listed under first",
       R"({"synonyms":[{"word":"a","subs":["x"]},{"word":"b","subs":["x"]}],)"
       R"("game":{"a":"1","b":"2"}})",
       "conflicting-synonym@1:60>1:22"},
      {"the condition a set value is near",
       R"({"synonyms":[],"start":"s:room=hall","game":{"go":"s:room=Hall",)"
       R"("*status*":{"*if*":"room=hall","x":"y"}}})",
       "near-tested-value@1:51>1:84"},
      {"the s: that comes too late",
       R"({"synonyms":[],"game":{"go":["c:look","s:room=hall"],)"
       R"("look":"a","*status*":{"*if*":"room=hall","look":"b"}}})",
       "command-before-set@1:30>1:39"},
      {"the other members of a loop",
       R"({"synonyms":[],"game":{"a":"c:b","b":"c:a"}})", "command-loop@1:28>1:38"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.related, relatedOf(c.game));
  }
}

}  // namespace

namespace {

TEST(CheckGame, LoadsAsThicketDoesThenChecks) {
  const std::string game = R"({"synonyms":[],"game":{"a":"x","a":"y"}})";
  const std::vector<Finding> findings = checkGameBytes(game);
  ASSERT_EQ(1u, findings.size());
  EXPECT_EQ("duplicate-key", findings[0].code);
  // The finding's offset is an offset into the bytes handed to checkGameBytes.
  EXPECT_EQ(game.find("\"a\":\"y\""), findings[0].offset);

  // "[]" is no JSON object, so loading fails and thicket's message comes back at no offset.
  const std::vector<Finding> refused = checkGameBytes("[]");
  ASSERT_EQ(1u, refused.size());
  EXPECT_EQ(Severity::kError, refused[0].severity);
  EXPECT_EQ(kNoOffset, refused[0].offset);
  EXPECT_EQ("load-error", refused[0].code);
  EXPECT_EQ("Game file must be a JSON object.", refused[0].message);
}

}  // namespace

}  // namespace thicket::check
