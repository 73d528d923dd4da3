/*
 * Checks that the plain reader (loadPlainGame) either loads a game text to the very synonyms and
 * compiled tree that the JsonCpp document path gives, or fails and leaves its table and tree
 * empty. It also checks that play's Game::loadBytes agrees with the tools' load in success,
 * message, synonyms and tree. expectSameLoads carries every check, and throughDocument and forPlay
 * reduce each path to strings that compare directly. It is fed hand-written texts, every game file
 * of the source and fuzz folders, and an outside JSON test suite; a last test reads a
 * PlainDocument directly.
 */
#include "game/plain_json.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/command_tree.h"
#include "game/game.h"
#include "game/game_file.h"
#include "support/files.h"

namespace thicket {

namespace {

namespace fs = std::filesystem;

// What a load gives: whether it succeeds, its message, the synonym table and
// the compiled tree.
struct Loaded {
  bool loads = false;
  std::string err;
  std::string synonyms;
  std::string tree;
};

// Writes each pair as "substitute=word\n" and sorts the lines, so tables filled in different
// orders give the same string: {grab→take, get→take} gives "get=take\ngrab=take\n".
std::string sortedSynonyms(const SynonymTable& table) {
  std::vector<std::string> pairs;
  for (const auto& [substitute, word] : table) pairs.push_back(substitute + "=" + word + "\n");
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const std::string& pair : pairs) out += pair;
  return out;
}

// Through a JsonCpp document, as the tools load.
Loaded throughDocument(const std::string& text) {
  // The tree is compiled and dumped only on success; on failure synonyms and tree stay empty and
  // err holds the message that the comparison with play checks.
  Loaded loaded;
  Json::Value document;
  SynonymTable synonyms;
  loaded.loads = loadGameText(text, &document, synonyms, &loaded.err);
  if (loaded.loads) {
    loaded.synonyms = sortedSynonyms(synonyms);
    loaded.tree = CommandTree::ofDocument(document, CommandTree::Links::kDrop).dump();
  }
  return loaded;
}

// As play loads.
Loaded forPlay(const std::string& text) {
  Loaded loaded;
  Game game;
  // Play loads straight from the bytes; its synonyms and tree are read from the Game after the
  // load.
  loaded.loads = game.loadBytes(text, &loaded.err);
  if (loaded.loads) {
    loaded.synonyms = sortedSynonyms(game.synonyms());
    loaded.tree = game.tree().dump();
  }
  return loaded;
}

// Whether text loads the plain way; then it must load through a document
// too, to the same synonyms and tree. Play must load it as the tools do.
bool expectSameLoads(const std::string& text) {
  CommandTree tree;
  SynonymTable synonyms;
  // The plain load fills tree and synonyms directly; the document load runs in either case, since
  // it is the reference for both branches.
  const bool plain = loadPlainGame(text, &tree, synonyms);
  const Loaded want = throughDocument(text);
  if (plain) {
    EXPECT_TRUE(want.loads) << want.err;
    EXPECT_EQ(want.synonyms, sortedSynonyms(synonyms));
    EXPECT_EQ(want.tree, tree.dump());
  } else {
    // A plain load that gives up must leave both outputs as they were made: no synonym, and the
    // dump of an empty CommandTree.
    EXPECT_TRUE(synonyms.empty());
    EXPECT_EQ(CommandTree().dump(), tree.dump());
  }
  // Play is compared with the document path in every case, error text included, whatever the plain
  // reader did.
  const Loaded got = forPlay(text);
  EXPECT_EQ(want.loads, got.loads);
  EXPECT_EQ(want.err, got.err);
  EXPECT_EQ(want.synonyms, got.synonyms);
  EXPECT_EQ(want.tree, got.tree);
  return plain;
}

// Wraps inner in depth brackets: nested(3, "1") is "[[[1]]]".
std::string nested(int depth, const std::string& inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Puts members after a valid "synonyms" array mapping grab to take, so a case tests only what it
// adds; members must not be empty, as that would leave a trailing comma.
std::string game(const std::string& members) {
  return R"({"synonyms": [{"word": "take", "subs": ["grab"]}], )" + members + "}";
}

TEST(PlainJson, LoadsAsThroughADocumentOrLeavesTheTextToIt) {
  // Each case says whether the plain reader must take it. They place the plain nesting limit above
  // 400 and at most 600, take keys that differ only in case but refuse keys repeated exactly, and
  // refuse a byte order mark, raw control bytes, surrogate escapes and escaped NULs, which are
  // left to the document path.
  const struct {
    const char* what;
    std::string text;
    bool plain;  // whether it loads the plain way
  } cases[] = {
      {"a game", game(R"("start": "Hi.", "game": {"look": "Dark.", "": "What?"})"), true},
      {"blanks around", " \t\r\n" + game(R"("end": "Bye.")") + "\n\t ", true},
      {"capitals and escapes in keys",
       R"({"Synonyms": [{"WORD": "Take", "Subs": ["GRAB", "Hold"]}],
           "GAME": {"L\u004fOK": "x", "B\u00c9G": {"*STATUS*": {"*If*": "a=b", "Q": 1}}},
           "St\u0061rt": "s"})",
       true},
      {"members out of order", game(R"("game": {"z": 1, "a": {"y": 2, "b": 3}, "M": 4, "": 5})"),
       true},
      {"a key that is a prefix", game(R"("game": {"ab": 1, "a": 2, "abc": 3, "": 4})"), true},
      {"null members", game(R"("game": {"a": null, "b": "x", "": null}, "start": null)"), true},
      {"numbers",
       game(R"("start": [0, -0, 1, -1, 1.50, 1e2, 1E+2, -1.0e-2, 0.1, 123456789012345678,
                         -123456789012345678, 1234567890123456789, -9223372036854775808,
                         18446744073709551615, 18446744073709551616, 1e-400, 5e-324,
                         2.5E-3, 1e308])"),
       true},
      {"escapes in texts", game(R"("start": "a\"b\\c\/d\b\f\n\r\t\u0041\u00e9\u20ac\uffff")"),
       true},
      {"bytes beyond ASCII", game("\"start\": \"caf\xc3\xa9 \xff\xfe\x7f\""), true},
      {"literals", game(R"("start": [true, false, null, [], {}, [[]], {"a": [1]}])"), true},
      {"every kind of game", game(R"("game": [1, [2, [3, "x"]], {"a": 1}, null])"), true},
      {"a text as the game", game(R"("game": "just text")"), true},
      {"a null game", game(R"("game": null)"), true},
      {"start and end as objects", game(R"("start": {"a": 1}, "end": {"B": [2]})"), true},
      {"overlays",
       game(R"("game": {"look": {"*status*": [
                  {"*if*": "lamp=on", "room": "Lit."}, null, 7, [{"a": 1}],
                  {"*if*": 5, "x": "five"}, {"*if*": true}, {"*if*": null},
                  {"*if*": [1]}, {"*if*": {"a": 1}}, {"no": "condition"},
                  {"*if*": "%v%=1", "*status*": {"*if*": "a=b", "deep": "d"}}],
                "": "Dark."}})"),
       true},
      {"one overlay", game(R"("game": {"*status*": {"*if*": "a=b", "w": "x"}, "*if*": "c"})"),
       true},
      {"a status that holds none", game(R"("game": {"*status*": "text", "w": 1})"), true},
      {"a hashed node",
       game(R"("game": {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "f": 6, "g": 7, "h": 8,
                        "i": 9, "j": 10, "k": 11, "l": 12, "m": 13, "n": 14, "o": 15,
                        "p": 16, "q": 17, "": 0})"),
       true},
      {"deep arrays", game("\"start\": " + nested(400, "\"deep\"")), true},
      {"synonyms with null and numbers",
       R"({"synonyms": [{"word": 5, "subs": [6, "Seven", true]}, {"word": "a", "subs": []}]})",
       true},
      {"an empty game", R"({"synonyms": []})", true},
      {"comments where the reader skips them",
       "// first\n/* block */ {/*a*/ \"synonyms\" : /*b*/ [ /*c*/ {\"word\": \"a\", \"subs\": [\"b\"]}] /*d*/ , // e\r\n"
       " \"game\": {\"a\":/**/[1 //x\n, /* y */ 2 /***/]/*/ z */}} // end",
       true},
      {"a comment after the game, cut short", game(R"("start": "x")") + " // end", true},
      {"keys alike once lower-cased", game(R"("game": {"A": 1, "a": 2})"), true},
      {"keys alike the other way", game(R"("game": {"a": 2, "A": 1})"), true},
      {"four keys alike",
       game(R"("game": {"aB": {"x": 1}, "ab": 2, "AB": [3], "Ab": {"Y": 4, "y": 5}})"), true},
      {"keys alike deeper", game(R"("game": {"x": {"B": 1, "b": {"c": 2, "C": {"D": 3}}}})"),
       true},
      {"keys alike in overlays",
       game(R"("game": {"*STATUS*": [{"*if*": "a=b", "*IF*": "c=d", "W": 1, "w": 2}],
                        "*status*": {"*if*": "e=f"}})"),
       true},
      {"top-level keys alike", game(R"("Start": "1", "start": "2", "START": "3")"), true},
      {"an escaped capital like a key", game(R"("game": {"A": 1, "a": 2})"), true},
      {"synonyms alike", R"({"synonyms": [{"word": "a", "Word": "b", "subs": []}]})", true},
      {"synonym lists alike", R"({"Synonyms": [{"word": "a", "subs": ["b"]}], "synonyms": 1})",
       true},
      {"two keys alike in an action", game(R"("start": {"a": 1, "a": 2})"), false},

      {"a comment between a key and its colon", game(R"("start" /* c */ : "x")"), false},
      {"a comment in an empty array", game(R"("start": [ /* c */ ])"), false},
      {"a block comment with no end", game(R"("start": "x" /* c)"), false},
      {"a block comment with no end after the game", game(R"("start": "x")") + "/* c", false},
      {"a lone slash", game(R"("start": "x" / )"), false},
      {"text after the game", game(R"("start": "x")") + " x", false},
      {"a second object", game(R"("start": "x")") + "{}", false},
      {"a byte order mark", "\xef\xbb\xbf" + game(R"("start": "x")"), false},
      {"a control byte in a text", game("\"start\": \"a\x01z\""), false},
      {"a tab in a text", game("\"start\": \"a\tz\""), false},
      {"a surrogate pair", game(R"("start": "\ud83d\ude00")"), false},
      {"a lone low surrogate", game(R"("start": "\udc00")"), false},
      {"a lone high surrogate", game(R"("start": "\ud800x")"), false},
      {"an escaped NUL", game(R"("start": "a\u0000b")"), false},
      {"an escaped NUL in a key", game(R"("game": {"a\u0000b": 1})"), false},
      {"a bad escape", game(R"("start": "\x")"), false},
      {"a short escape", game(R"("start": "\u12")"), false},
      {"a bad hex digit", game(R"("start": "\u12G4")"), false},
      {"keys alike as written", game(R"("game": {"a": 1, "a": 2})"), false},
      {"keys alike as written beside another case", game(R"("game": {"A": 1, "a": 2, "a": 3})"),
       false},
      {"a number too large for the reader", game(R"("start": 1e400)"), false},
      {"a negative one", game(R"("start": [-1e400])"), false},
      {"a leading zero", game(R"("start": 01)"), false},
      {"a bare point", game(R"("start": 1.)"), false},
      {"a leading point", game(R"("start": .5)"), false},
      {"a plus", game(R"("start": +1)"), false},
      {"a bare minus", game(R"("start": -)"), false},
      {"an empty exponent", game(R"("start": 1e)"), false},
      {"hex", game(R"("start": 0x10)"), false},
      {"NaN", game(R"("start": NaN)"), false},
      {"Infinity", game(R"("start": -Infinity)"), false},
      {"a literal cut short", game(R"("start": tru)"), false},
      {"nesting past the plain limit", game("\"start\": " + nested(600, "1")), false},
      {"nesting past the reader's limit", game("\"start\": " + nested(1100, "1")), false},
      {"an array", "[1]", false},
      {"null", "null", false},
      {"a number", "1", false},
      {"a text", R"("x")", false},
      {"nothing", "", false},
      {"blanks", " \n", false},
      {"no synonyms", R"({"start": "x"})", false},
      {"synonyms an object", R"({"synonyms": {}})", false},
      {"a synonym entry a number", R"({"synonyms": [1]})", false},
      {"a null synonym entry", R"({"synonyms": [null]})", false},
      {"no subs", R"({"synonyms": [{"word": "a"}]})", false},
      {"an array as a substitute", R"({"synonyms": [{"word": "a", "subs": [[]]}]})", false},
      {"an empty word", R"({"synonyms": [{"word": "", "subs": ["b"]}]})", false},
      {"a trailing comma after an empty key", game(R"("game": {"": 1,})"), false},
      {"a trailing comma in an array", game(R"("start": [1,])"), false},
      {"a trailing comma in an object", game(R"("game": {"a": 1,})"), false},
      {"single quotes", game(R"("start": 'x')"), false},
      {"no colon", game(R"("start" "x")"), false},
      {"cut short", game(R"("start": "x)"), false},
      {"an open brace", "{", false},
      {"a closing brace", "}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // expectSameLoads checks agreement with the document path and play whatever the answer; this
    // line only checks which reader took the text.
    EXPECT_EQ(c.plain, expectSameLoads(c.text));
  }
}

// Walks folder recursively, keeping regular files, only .json ones when jsonOnly; sorting fixes an
// order that the directory iterator leaves unspecified, so failures list the same way on every
// system.
std::vector<fs::path> filesUnder(const fs::path& folder, bool jsonOnly) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && (!jsonOnly || entry.path().extension() == ".json")) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(PlainJson, LoadsEveryGameOfTheSourcesAsThroughADocument) {
  const fs::path source = THICKET_SOURCE_DIR;
  std::vector<fs::path> files;
  // In these folders only .json files count; the fuzz folders below take every file, whatever its
  // name.
  for (const char* folder : {"examples", "docs", "tests", "editors"}) {
    for (const fs::path& path : filesUnder(source / folder, true)) files.push_back(path);
  }
  for (const char* folder : {"fuzz/corpus/load", "fuzz/regressions"}) {
    for (const fs::path& path : filesUnder(source / folder, false)) files.push_back(path);
  }
  std::size_t plain = 0;
  std::size_t loads = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::string text = support::readFile(path);
    const bool read = expectSameLoads(text);
    // Only files directly in examples, not in its subfolders, must load the plain way.
    if (path.parent_path() == source / "examples") {
      EXPECT_TRUE(read);
    }
    plain += read ? 1 : 0;
    // loads counts texts that the document path accepts, so the ratio below measures plain loads
    // against loadable games, not against every file.
    loads += throughDocument(text).loads ? 1 : 0;
  }
  EXPECT_GT(files.size(), 150u);
  // Integer arithmetic: with 200 loadable games, more than 150 must be plain.
  EXPECT_GT(plain, loads * 3 / 4) << "most games are plain JSON";
}

TEST(PlainJson, LoadsEveryTextOfAJsonSuiteAloneAndInAGameAsThroughADocument) {
  std::size_t plain = 0;
  std::size_t files = 0;
  // JSON_TEST_SUITE names a folder of the JSON test suite's test_parsing texts; the test is
  // skipped, not failed, when it is absent.
  const fs::path corpus = JSON_TEST_SUITE;
  if (!fs::is_directory(corpus)) {
    GTEST_SKIP() << "The JSON test suite is not at " << corpus
                 << "; put a copy of its test_parsing folder there to run this test.";
  }
  for (const fs::path& path : filesUnder(corpus, true)) {
    SCOPED_TRACE(path.string());
    const std::string text = support::readFile(path);
    // In that suite a name starting "y_" marks a text every parser must accept.
    const bool valid = path.filename().string().rfind("y_", 0) == 0;
    // Each text is tried alone, as a command member, as the start text and as a status value; only
    // the command-member result is counted.
    expectSameLoads(text);
    const bool inGame = expectSameLoads(game(R"("game": {"a": )" + text + "}"));
    expectSameLoads(game(R"("start": )" + text));
    expectSameLoads(game(R"("game": {"*status*": )" + text + "}"));
    // A valid text whose strings hold nothing it leaves to JsonCpp is plain.
    if (valid && text.find("\\u") == std::string::npos) plain += inGame ? 1 : 0;
    files += valid && text.find("\\u") == std::string::npos ? 1 : 0;
  }
  EXPECT_GT(files, 50u);
  // With 80 counted texts, more than 60 must load the plain way inside a game.
  EXPECT_GT(plain, files * 3 / 4);
}

TEST(PlainJson, ReadsMembersInTheOrderOfTheirLowerCasedKeys) {
  // Members come back ordered by lower-cased key, with the key lower-cased, and start gives each
  // value's byte offset: "b" is written first but its 1 stands at offset 6, and "A" comes back as
  // 'a' with its array at offset 14.
  const std::string text = R"({"b": 1, "A": [true, "x"], "": null, "ab": {}})";
  PlainDocument document;
  ASSERT_TRUE(document.read(text));
  std::string keys;
  for (const auto member : document.members(document.root())) {
    keys += "'" + std::string(member.key) + "'@" + std::to_string(document.start(member.value)) +
            " ";
  }
  EXPECT_EQ("''@31 'a'@14 'ab'@43 'b'@6 ", keys);
  // find takes the lower-cased key: "a" finds the member written "A".
  const PlainDocument::Ref array = document.find(document.root(), "a");
  ASSERT_NE(nullptr, array);
  std::string elements;
  std::string buffer;
  for (const PlainDocument::Ref element : document.elements(array)) {
    elements += std::string(document.text(element, &buffer)) + " ";
  }
  EXPECT_EQ("true x ", elements);
  EXPECT_EQ(nullptr, document.find(document.root(), "c"));
  // Any text after the root value makes read fail.
  EXPECT_FALSE(document.read(R"({"a": 1} x)"));
}

}  // namespace

}  // namespace thicket
