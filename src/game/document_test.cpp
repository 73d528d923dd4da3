/*
 * Tests the document's own reader against JsonCpp and checks that play and the tools load a game
 * the same way. For each text, expectSameLoads first calls read. When read succeeds, it also
 * converts JsonCpp's parse of the same text and requires both documents to dump the same. In every
 * case it loads the text twice, once as the tools do and once as play does, and compares whether
 * each load succeeds, its message, its sorted synonyms and its tree dump. A case table, the
 * repository's own game files and an outside JSON suite supply the texts. Two further tests check
 * written-member order, key places and the tokens read for a comma.
 */
#include "game/document.h"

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
  // Kept as sorted text, so two tables holding the same pairs compare equal whatever order they
  // iterate in.
  std::string synonyms;
  std::string tree;
};

// Writes each pair as "substitute=word" on its own line and sorts the lines. For example,
// grab→take and hold→take give "grab=take\nhold=take\n".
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
  Loaded loaded;
  Json::Value document;
  SynonymTable synonyms;
  // On failure, err holds the message and synonyms and tree stay empty; only a successful load is
  // compiled and dumped.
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
  // Play loads the raw bytes itself, without a JsonCpp document handed to it, so this is the path
  // that must match throughDocument.
  loaded.loads = game.loadBytes(text, &loaded.err);
  if (loaded.loads) {
    loaded.synonyms = sortedSynonyms(game.synonyms());
    loaded.tree = game.tree().dump();
  }
  return loaded;
}

// Whether the document's reader reads text whole; then JsonCpp must read it
// too, to the same document. Play must load it as the tools do: the same
// message, synonyms and tree.
bool expectSameLoads(const std::string& text) {
  Document document;
  // A false result is not a failure here: the text is then left to JsonCpp, and only the two loads
  // below are compared.
  const bool plain = document.read(text);
  if (plain) {
    Json::Value parsed;
    std::string err;
    // Whatever the document's reader reads whole, JsonCpp must accept as well.
    EXPECT_TRUE(parseGameText(text, &parsed, &err)) << err;
    Document converted;
    converted.convert(parsed, text);
    // The dumps list every value, key and text, so the two documents must agree whole, not just in
    // what loading later uses.
    EXPECT_EQ(converted.dump(), document.dump());
  }
  // These comparisons run whether or not read succeeded, so texts that only JsonCpp reads are
  // still checked across play and the tools.
  const Loaded want = throughDocument(text);
  const Loaded got = forPlay(text);
  EXPECT_EQ(want.loads, got.loads);
  EXPECT_EQ(want.err, got.err);
  EXPECT_EQ(want.synonyms, got.synonyms);
  EXPECT_EQ(want.tree, got.tree);
  return plain;
}

// Wraps inner in depth brackets on each side; nested(2, "1") gives "[[1]]".
std::string nested(int depth, const std::string& inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Builds a game with one synonym entry ahead of members. A comma already precedes members, so
// callers pass at least one member.
std::string game(const std::string& members) {
  return R"({"synonyms": [{"word": "take", "subs": ["grab"]}], )" + members + "}";
}

// Cases marked true must be read whole by the document's reader; the rest are left to JsonCpp. The
// game's object and its start member add one level to nested arrays. So 400 arrays come to 401
// levels, within kMaxDepth of 500, while 600 come to 601 and exceed it. A top-level value that is
// not an object is never plain.
TEST(Document, ReadsAsJsonCppReadsOrLeavesTheTextToIt) {
  const struct {
    const char* what;
    std::string text;
    bool plain;  // whether the document's reader reads it whole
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
      {"two keys alike in an action", game(R"("start": {"a": 1, "a": 2})"), true},

      {"a comment between a key and its colon", game(R"("start" /* c */ : "x")"), false},
      {"a comment in an empty array", game(R"("start": [ /* c */ ])"), false},
      {"a block comment with no end", game(R"("start": "x" /* c)"), false},
      {"a block comment with no end after the game", game(R"("start": "x")") + "/* c", true},
      {"a lone slash", game(R"("start": "x" / )"), false},
      {"text after the game", game(R"("start": "x")") + " x", true},
      {"a second object", game(R"("start": "x")") + "{}", true},
      {"a byte order mark", "\xef\xbb\xbf" + game(R"("start": "x")"), false},
      {"a control byte in a text", game("\"start\": \"a\x01z\""), true},
      {"a tab in a text", game("\"start\": \"a\tz\""), true},
      {"a surrogate pair", game(R"("start": "\ud83d\ude00")"), true},
      {"a lone low surrogate", game(R"("start": "\udc00")"), true},
      {"a lone high surrogate", game(R"("start": "\ud800x")"), false},
      {"an escaped NUL", game(R"("start": "a\u0000b")"), true},
      {"an escaped NUL in a key", game(R"("game": {"a\u0000b": 1})"), true},
      {"a bad escape", game(R"("start": "\x")"), false},
      {"a short escape", game(R"("start": "\u12")"), false},
      {"a bad hex digit", game(R"("start": "\u12G4")"), false},
      {"keys alike as written", game(R"("game": {"a": 1, "a": 2})"), true},
      {"keys alike as written beside another case", game(R"("game": {"A": 1, "a": 2, "a": 3})"),
       true},
      {"a number too large for the reader", game(R"("start": 1e400)"), false},
      {"a negative one", game(R"("start": [-1e400])"), false},
      {"a leading zero", game(R"("start": 01)"), true},
      {"a bare point", game(R"("start": 1.)"), true},
      {"a leading point", game(R"("start": .5)"), false},
      {"a plus", game(R"("start": +1)"), true},
      {"a bare minus", game(R"("start": -)"), true},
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
      {"no synonyms", R"({"start": "x"})", true},
      {"synonyms an object", R"({"synonyms": {}})", true},
      {"a synonym entry a number", R"({"synonyms": [1]})", true},
      {"a null synonym entry", R"({"synonyms": [null]})", true},
      {"no subs", R"({"synonyms": [{"word": "a"}]})", true},
      {"an array as a substitute", R"({"synonyms": [{"word": "a", "subs": [[]]}]})", true},
      {"an empty word", R"({"synonyms": [{"word": "", "subs": ["b"]}]})", true},
      {"a trailing comma after an empty key", game(R"("game": {"": 1,})"), true},
      {"a trailing comma in an array", game(R"("start": [1,])"), false},
      {"a trailing comma in an object", game(R"("game": {"a": 1,})"), false},
      {"single quotes", game(R"("start": 'x')"), false},
      {"no colon", game(R"("start" "x")"), false},
      {"cut short", game(R"("start": "x)"), false},
      {"an open brace", "{", false},
      {"a closing brace", "}", false},
  };
  // SCOPED_TRACE names the failing case, since the same checks run for every entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.plain, expectSameLoads(c.text));
  }
}

// Walks folder recursively and keeps regular files, only ".json" ones when jsonOnly is set.
// Sorting gives a stable order across platforms.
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

TEST(Document, ReadsEveryGameOfTheSourcesAsJsonCppReadsIt) {
  const fs::path source = THICKET_SOURCE_DIR;
  std::vector<fs::path> files;
  // Games in these folders are the ".json" files only.
  for (const char* folder : {"examples", "docs", "tests", "editors"}) {
    for (const fs::path& path : filesUnder(source / folder, true)) files.push_back(path);
  }
  // Fuzz inputs are taken whatever their extension, since the loader is fed them as raw bytes.
  for (const char* folder : {"fuzz/corpus/load", "fuzz/regressions"}) {
    for (const fs::path& path : filesUnder(source / folder, false)) files.push_back(path);
  }
  std::size_t plain = 0;
  std::size_t loads = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::string text = support::readFile(path);
    const bool read = expectSameLoads(text);
    // Only files directly in examples, not in its subfolders, must be read whole.
    if (path.parent_path() == source / "examples") {
      EXPECT_TRUE(read);
    }
    plain += read ? 1 : 0;
    // Counts the texts the tools load, so the ratio below is taken over real games rather than
    // over broken fuzz inputs.
    loads += throughDocument(text).loads ? 1 : 0;
  }
  EXPECT_GT(files.size(), 150u);
  // With 200 loading files, for example, more than 150 must be read whole.
  EXPECT_GT(plain, loads * 3 / 4) << "most games are plain JSON";
}

TEST(Document, ReadsEveryTextOfAJsonSuiteAloneAndInAGameAsJsonCppReadsIt) {
  std::size_t plain = 0;
  std::size_t files = 0;
  const fs::path corpus = JSON_TEST_SUITE;
  // The suite's folder comes from JSON_TEST_SUITE; without it the test is skipped, not failed.
  if (!fs::is_directory(corpus)) {
    GTEST_SKIP() << "The JSON test suite is not at " << corpus
                 << "; put a copy of its test_parsing folder there to run this test.";
  }
  for (const fs::path& path : filesUnder(corpus, true)) {
    SCOPED_TRACE(path.string());
    const std::string text = support::readFile(path);
    // This code treats only files whose names start with "y_" as valid texts.
    const bool valid = path.filename().string().rfind("y_", 0) == 0;
    expectSameLoads(text);
    // Each text is tried alone and in three places in a game. Only its reading as a plain game
    // member is counted.
    const bool inGame = expectSameLoads(game(R"("game": {"a": )" + text + "}"));
    expectSameLoads(game(R"("start": )" + text));
    expectSameLoads(game(R"("game": {"*status*": )" + text + "}"));
    // A valid text whose strings hold nothing it leaves to JsonCpp is plain.
    if (valid && text.find("\\u") == std::string::npos) plain += inGame ? 1 : 0;
    // The count uses the same filter as plain, so the ratio compares like with like.
    files += valid && text.find("\\u") == std::string::npos ? 1 : 0;
  }
  EXPECT_GT(files, 50u);
  EXPECT_GT(plain, files * 3 / 4);
}

// Renders each member as written as 'key'@keyStart:valueStart, in file order.
std::string written(const Document& document, Document::Ref object) {
  std::string out;
  for (const auto member : document.writtenMembers(object)) {
    out += "'" + std::string(member.key) + "'@" + std::to_string(member.keyStart) + ":" +
           std::to_string(Document::start(member.value)) + " ";
  }
  return out;
}

TEST(Document, KeepsMembersAsWrittenAndAsLoadingLeavesThem) {
  // The keys "A" and "a" are alike once lower-cased, and "b" is repeated.
  const std::string text =
      R"({"b": 1, "A": [true, "x", [{"K": 1}]], "": null, "ab": {}, "b": 2, "a": 3})";
  Document document;
  ASSERT_TRUE(document.read(text));
  std::string keys;
  for (const auto member : document.members(document.root())) {
    keys += "'" + std::string(member.key) + "'@" + std::to_string(document.start(member.value)) +
            " ";
  }
  // The members loading leaves are sorted and lower-cased. "a" keeps the value of "A" at 14 rather
  // than the 72 of the later "a", while "b" takes the later value at 64 rather than the one at 6.
  EXPECT_EQ("''@43 'a'@14 'ab'@55 'b'@64 ", keys) << "the capital wins, the later b";
  // The members as written keep all six, with their keys spelt as in the text and both places for
  // each.
  EXPECT_EQ("'b'@1:6 'A'@9:14 ''@39:43 'ab'@49:55 'b'@59:64 'a'@67:72 ",
            written(document, document.root()));
  EXPECT_TRUE(document.lowersKeys(document.root()));
  // The lookup uses the lower-cased key, which finds the array written under "A".
  const Document::Ref array = document.find(document.root(), "a");
  ASSERT_NE(nullptr, array);
  std::string elements;
  for (const Document::Ref element : document.elements(array)) {
    elements += std::string(document.text(element)) + " ";
  }
  // The nested array has no text, hence the empty third entry and the double space.
  EXPECT_EQ("true x  ", elements);
  EXPECT_EQ(3u, Document::size(array));
  // Values lie flat in text order, and each scalar takes one. From the first element, true is at
  // +0, "x" at +1, the inner array at +2 and its object at +3.
  const Document::Ref inner = *document.elements(array).begin() + 3;
  ASSERT_TRUE(Document::isObject(inner));
  // Lowering reaches only objects directly in arrays held by lowered objects, so this object keeps
  // the capital K, which find matches as spelt.
  EXPECT_FALSE(document.lowersKeys(inner)) << "an object in an array in an array";
  EXPECT_NE(nullptr, document.find(inner, "K"));
  EXPECT_EQ(nullptr, document.find(document.root(), "c"));
  // read returns true here because reading stops after the top-level object's closing brace.
  EXPECT_TRUE(document.read(R"({"a": 1} x)")) << "what follows the object is not read";
}

// In each text a token after a comment stands where a comma would, or a comma trails after an
// empty key. The expected lists give the members the reader must keep and where their keys and
// values stand. In the first text, the 7 after the comment is taken for a comma, so "b" is kept,
// with its key at 18 and its value at 23.
TEST(Document, ReadsWhatJsonCppTakesForACommaAfterAComment) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {R"({"a": 1 /* c */ 7 "b": 2})", "'a'@1:6 'b'@18:23 "},
      {R"({"a": 1 // c
          "x" "b": 2})", "'a'@1:6 'b'@27:32 "},
      {R"({"a": 1 /* c */ /x "b": 2})", "'a'@1:6 'b'@19:24 "},
      {R"({"": 1 /* c */ x})", "''@1:5 "},
      {R"({"": 1,})", "''@1:5 "},
      {R"({"a": 1 /* c */ })", "'a'@1:6 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Document document;
    ASSERT_TRUE(document.read(c.text));
    EXPECT_EQ(c.written, written(document, document.root()));
    // Besides the places, JsonCpp must read the same document, and play and the tools must load
    // the text alike.
    expectSameLoads(c.text);
  }
}

}  // namespace

}  // namespace thicket
