// The game: a game file loaded once, then only read. thicket, the checker,
// thicket-test and the web page all load through it, so that they refuse the
// same files with the same messages and play the same compiled tree.
#ifndef GAME_GAME_H_
#define GAME_GAME_H_

#include <string>
#include <string_view>

#include <json/value.h>

#include "game/command_tree.h"
#include "game/synonyms.h"

namespace thicket {

class Game {
 public:
  // Whether the file's text and its parsed document are kept once the tree
  // is compiled, with links from the tree to the document's values: tools
  // that read the document or show the file keep them; play needs only the
  // tree.
  enum class Text { kDrop, kKeep };

  Game() = default;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Loads the game file at path: a regular file, or a pipe or a device, read
  // once. With Text::kDrop plain JSON is compiled without a document
  // (loadPlainGame), to the same tree. On failure returns false with the player's message in *err (see
  // kLoadingMessages; a syntax error starts with kSyntaxErrorPrefix), and the
  // game is left empty.
  bool load(const std::string& path, std::string* err, Text text = Text::kDrop);

  // The same on the bytes of a game file, which need not outlive the call.
  // More than kMaxGameFileBytes are refused as a file that long is.
  bool loadBytes(std::string_view bytes, std::string* err, Text text = Text::kDrop);

  // The compiled game. The tree of no game until a load succeeds.
  const CommandTree& tree() const { return tree_; }
  // The parsed document, its keys lower-cased, when kept. Null until a load
  // with Text::kKeep succeeds.
  const Json::Value& document() const { return document_; }
  // The substitutes of the "synonyms" member. Empty until a load succeeds.
  const SynonymTable& synonyms() const { return synonyms_; }
  // Frees the document and the text, and the tree's links to the document.
  void dropDocument();

  // The file's text when it was kept, else empty. The offsets of the
  // document's values (Json::Value::getOffsetStart) are offsets into it.
  const std::string& text() const { return text_; }

 private:
  void clear();
  // Compiles the loaded document, then drops it unless text says to keep.
  void compile(Text text);

  CommandTree tree_;
  Json::Value document_;
  SynonymTable synonyms_;
  std::string text_;
};

// Loads text for play as Game::loadBytes does with Text::kDrop, without a
// Json::Value document: reads plain JSON text itself, fills synonyms and
// compiles *tree. Returns false, with *tree and synonyms empty, when the text
// is not plain JSON (see PlainDocument::read), its synonym list is missing or
// refused, or memory runs out: loading through JsonCpp then tells what it
// makes of the text. Game loads through it first; tests call it to know
// which way a text loads.
bool loadPlainGame(std::string_view text, CommandTree* tree, SynonymTable& synonyms);

// A member of the document's top level ("game", "start", "end"), or null
// when it is missing.
const Json::Value& topLevelMember(const Json::Value& document, const char* key);

}  // namespace thicket

#endif  // GAME_GAME_H_
