/*
 * Tests that decoding a JSON string maps each byte back to where it is written, that escaping
 * writes JSON string content, and that GameIndex finds typed lines, overlay conditions, paths and
 * variable uses in small games. Each index test loads text through the fixture, which keeps the
 * text so that spans can be checked against it.
 */
#include "lsp/game_index.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace thicket::lsp {

namespace {

class GameIndexTest : public testing::Test {
 protected:
  void load(const std::string& text) {
    std::string error;
    // The text must be kept: the index's spans are offsets into it.
    ASSERT_TRUE(game_.loadBytes(text, &error, Game::Text::kKeep)) << error;
    // The index is built only once the game has loaded, and it borrows the game.
    index_ = std::make_unique<GameIndex>(game_);
  }

  // Returns the first key entry with that key, or kNoEntry; keys are stored lower-cased.
  std::size_t keyNamed(const std::string& key) const {
    for (std::size_t i = 0; i < index_->keys().size(); ++i) {
      if (index_->keys()[i].key == key) return i;
    }
    return kNoEntry;
  }

  // Declared before index_, so it is destroyed after it, as the index requires.
  Game game_;
  std::unique_ptr<GameIndex> index_;
};

TEST_F(GameIndexTest, MapsEachByteToWhereItIsWritten) {
  const std::string text = R"(x "a\"\u00e9\ud83d\ude00b" y)";
  DecodedString decoded;
  ASSERT_TRUE(decodeString(text, 2, &decoded));
  EXPECT_EQ(decoded.bytes,
            "a\"\xc3\xa9\xf0\x9f\x98\x80"
            "b");
  // The two bytes of é both map to 6, and the four of the surrogate pair all map to 12, where
  // their escape starts.
  const std::vector<std::size_t> at{3, 4, 6, 6, 12, 12, 12, 12, 24, 25};
  EXPECT_EQ(decoded.at, at);
  EXPECT_EQ(decoded.end, 26u);
  // Offset 0 holds 'x', not a quote; the next two cases are an unclosed string and an unknown
  // escape.
  EXPECT_FALSE(decodeString(text, 0, &decoded));
  EXPECT_FALSE(decodeString(R"("open)", 0, &decoded));
  EXPECT_FALSE(decodeString(R"("\q")", 0, &decoded));
}

TEST_F(GameIndexTest, WritesJsonContent) {
  EXPECT_EQ(escapeString("a\"b\\c\n\x01"), "a\\\"b\\\\c\\n\\u0001");
}

TEST_F(GameIndexTest, TypedLinesTakeEverySubstitute) {
  load(
      R"({"synonyms": [{"word": "open", "subs": ["pull", "unlock"]}, {"word": "box", "subs": ["crate"]}],
           "game": {"open": {"box": "Opened.", "": "Open what?"}}})");
  // The first word varies slowest and each word comes before its substitutes, so a limit of 2
  // keeps only the two "open" lines.
  EXPECT_EQ(index_->typedLines(keyNamed("box"), 10),
            (std::vector<std::string>{"open box", "open crate", "pull box", "pull crate",
                                      "unlock box", "unlock crate"}));
  EXPECT_EQ(index_->typedLines(keyNamed("box"), 2),
            (std::vector<std::string>{"open box", "open crate"}));
  // The default "" adds no word, so only the parent's words remain.
  EXPECT_EQ(index_->typedLines(keyNamed(""), 10),
            (std::vector<std::string>{"open", "pull", "unlock"}));
  EXPECT_EQ(index_->keys()[keyNamed("box")].path, "game/open/box");
}

TEST_F(GameIndexTest, NodesNoTypedLineReachesAreIndexedToo) {
  load(R"({"synonyms": [], "game": {"pick up": {"flower": "s:picked=yes"}, "look": "%picked%"}})");
  const std::size_t flower = keyNamed("flower");
  ASSERT_NE(flower, kNoEntry);
  EXPECT_FALSE(index_->keys()[flower].reached);
  EXPECT_EQ(index_->keys()[flower].path, "game/pick up/flower");
  EXPECT_TRUE(index_->keys()[keyNamed("look")].reached);
  // One set in flower's action and one read in look.
  EXPECT_EQ(index_->usesOf("picked").size(), 2u);
}

TEST_F(GameIndexTest, ConditionsOfNestedOverlays) {
  load(R"({"synonyms": [], "game": {"*status*": {"*if*": "room=hall",
           "door": {"*status*": [null, {"*if*": "lock=open", "open": "It opens."}]}}}})");
  const std::size_t open = keyNamed("open");
  ASSERT_NE(open, kNoEntry);
  EXPECT_EQ(index_->conditionsOf(open), (std::vector<std::string>{"room=hall", "lock=open"}));
  EXPECT_EQ(index_->keys()[open].path, "game/[room=hall]/door/[lock=open]/open");
  // Overlay levels add no word to a typed line, only to the path.
  EXPECT_EQ(index_->typedLines(open, 5), (std::vector<std::string>{"door open"}));
}

TEST_F(GameIndexTest, UsesOfVariablesWhereTheyAreWritten) {
  const std::string text =
      R"({"synonyms": [], "start": ["s:l\u0061mp=lit", "S:mood", "s:%who%=x", "c:look %lamp%"],
          "game": {"*status*": {"*if*": "lamp=lit", "look": "100% sure: %lamp%%mood%"}}})";
  load(text);
  std::vector<std::string> seen;
  for (const VariableUse& use : index_->uses()) {
    const char* kind = use.kind == VariableUse::Kind::kSet    ? "set "
                       : use.kind == VariableUse::Kind::kRead ? "read "
                                                              : "test ";
    seen.push_back(kind + use.name + " " +
                   text.substr(use.nameSpan.begin, use.nameSpan.end - use.nameSpan.begin) +
                   (use.literal ? "=" + use.value : ""));
  }
  // References pair left to right as substitution pairs them: "100% sure: %"
  // reads the variable " sure: ", and "%%" the empty name.
  EXPECT_EQ(seen, (std::vector<std::string>{"set lamp l\\u0061mp=lit", "set mood mood",
                                            "read who who", "read lamp lamp", "test lamp lamp=lit",
                                            "read  sure:   sure: ", "read  "}));
  for (const VariableUse& use : index_->uses()) {
    EXPECT_EQ(text[use.token.begin], '"') << use.name;
    EXPECT_EQ(text[use.token.end - 1], '"') << use.name;
  }
  ASSERT_EQ(index_->commands().size(), 1u);
  EXPECT_EQ(index_->commands()[0].line, "look %lamp%");
  // In byte order, the empty name and the blank that starts " sure: " sort before letters.
  EXPECT_EQ(index_->names(), (std::vector<std::string>{"", " sure: ", "lamp", "mood", "who"}));
}

}  // namespace

}  // namespace thicket::lsp
