/*
 * Tests Game's loading from bytes and from a file. It checks the message a refused load gives,
 * that a refused load leaves the game empty, and where a syntax error's first place is reported.
 * It also checks that a JsonCpp document is kept only with Text::kKeep, with the compiled tree
 * giving the same actions either way.
 */
#include "game/game.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "game/game_file.h"
#include "support/scratch_dir.h"

namespace thicket {

namespace {

// In the first case "Synonyms", "Take" and "GRAB" still load as grab standing for take; a game
// with no synonyms member is refused with kSynonymsNotArray.
TEST(Game, LoadsBytesOrRefusesThemWithThePlayersMessage) {
  const struct {
    const char* what;
    std::string bytes;
    const char* err;  // the message's beginning; "" when the game loads
    const char* synonym;  // what "grab" stands for once loaded
  } cases[] = {
      {"a game", R"({"Synonyms": [{"word": "Take", "subs": ["GRAB"]}], "start": "Hi."})", "",
       "take"},
      {"no synonyms", R"({"start": "Hi."})", kSynonymsNotArray, ""},
      {"not an object", "[1]", kNotAnObject, ""},
      {"not JSON", "{", kSyntaxErrorPrefix, ""},
      {"one byte past the limit", std::string(kMaxGameFileBytes + 1, ' '), kErrorOpening, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    std::string err;
    const bool loads = *c.err == '\0';
    EXPECT_EQ(loads, game.loadBytes(c.bytes, &err, Game::Text::kKeep));
    EXPECT_EQ(c.err, err.substr(0, std::string(c.err).size()));
    // A refused load leaves the text, both documents and the synonyms empty, as these checks show.
    EXPECT_EQ(loads ? c.bytes : "", game.text());
    EXPECT_EQ(loads, Document::isObject(game.document().root()));
    EXPECT_EQ(loads, game.json().isObject());
    const auto grab = game.synonyms().find("grab");
    EXPECT_EQ(c.synonym, grab == game.synonyms().end() ? "" : grab->second);
  }
}

TEST(Game, GivesTheFirstPlaceOfASyntaxErrorAsData) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t line;
    std::size_t column;
  } cases[] = {
      {"a trailing comma", "{\n  \"synonyms\": [1,]\n}", 2, 18},
      {"line ends of every kind", "{\r\n\r\"a\": tru}", 3, 6},
      {"two errors", "{\"a\": [1 2], \"b\": x}", 1, 10},
      {"no synonyms", "{}", 0, 0},
      {"no file at all", std::string(kMaxGameFileBytes + 1, ' '), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    LoadError error;
    EXPECT_FALSE(game.loadBytes(c.bytes, &error));
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(c.line, error.line);
    EXPECT_EQ(c.column, error.column);
  }
}

// The text of the action under word at the top of the game's tree, or "".
std::string actionText(const Game& game, const std::string& word) {
  const CommandTree& tree = game.tree();
  if (!tree.root().isNode()) return "";
  const NodeMember* member = tree.find(tree.node(tree.root().index()), word, hashKey(word));
  // A word naming a node rather than an item has no text of its own, so it also gives "".
  if (member == nullptr || member->value.isNode()) return "";
  return std::string(tree.textOf(tree.item(member->value.index())));
}

TEST(Game, LoadsAFileIntoTheDocumentKeepingAJsonCppDocumentOnlyWhenAsked) {
  const support::ScratchDir dir;
  const std::filesystem::path path = dir / "game.json";
  const std::string text = R"({"synonyms": [], "game": {"look": "Dark."}})";
  std::ofstream(path, std::ios::binary) << text;
  Game game;
  std::string err;
  ASSERT_TRUE(game.load(path.string(), &err)) << err;
  EXPECT_EQ(text, game.text());
  const Document& document = game.document();
  const Document::Ref tree = document.find(document.root(), "game");
  ASSERT_NE(nullptr, tree);
  EXPECT_EQ("Dark.", document.text(document.find(tree, "look")));
  // The default load is Text::kDrop, so no JsonCpp document is kept, yet the tree gives the same
  // action.
  EXPECT_TRUE(game.json().isNull()) << "the tools that read JsonCpp's document ask for it";
  EXPECT_EQ("Dark.", actionText(game, "look"));
  ASSERT_TRUE(game.load(path.string(), &err, Game::Text::kKeep)) << err;
  EXPECT_EQ(text, game.text());
  EXPECT_EQ("Dark.", game.json()["game"]["look"].asString());
  EXPECT_EQ("Dark.", actionText(game, "look"));
  // After dropJson the tree still answers, so play does not need the JsonCpp document.
  game.dropJson();
  EXPECT_TRUE(game.json().isNull());
  EXPECT_EQ("Dark.", actionText(game, "look"));
  // A failed load leaves nothing of the game before it.
  EXPECT_FALSE(game.load((path.string() + ".missing"), &err, Game::Text::kKeep));
  EXPECT_EQ(kErrorOpening, err);
  EXPECT_TRUE(game.json().isNull());
  EXPECT_EQ(nullptr, game.document().find(game.document().root(), "game"));
  EXPECT_EQ("", game.text());
}

}  // namespace

}  // namespace thicket
