// The game: a game file loaded once, then only read. thicket, the checker,
// thicket-test and the web page all load through it, so that they refuse the
// same files with the same messages and play the same compiled tree.
#ifndef GAME_GAME_H_
#define GAME_GAME_H_

#include <string>
#include <string_view>

#include <json/value.h>

#include "game/command_tree.h"
#include "game/document.h"
#include "game/game_file.h"
#include "game/synonyms.h"

namespace thicket {

class Game {
 public:
  // Whether a JsonCpp document of the file is kept beside the one document,
  // with links from the tree to its values, for the tools that still read
  // it; play needs only the tree.
  enum class Text { kDrop, kKeep };

  Game() = default;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Loads the game file at path: a regular file, or a pipe or a device, read
  // once, into the one document (loadDocument), and compiles the tree. On
  // failure returns false with the player's message in *err (see
  // kLoadingMessages; a syntax error starts with kSyntaxErrorPrefix), and the
  // game is left empty.
  bool load(const std::string& path, std::string* err, Text text = Text::kDrop);
  // The same, with the place of a syntax error.
  bool load(const std::string& path, LoadError* error, Text text = Text::kDrop);

  // The same on the bytes of a game file, which need not outlive the call.
  // More than kMaxGameFileBytes are refused as a file that long is.
  bool loadBytes(std::string_view bytes, std::string* err, Text text = Text::kDrop);
  bool loadBytes(std::string_view bytes, LoadError* error, Text text = Text::kDrop);

  // The compiled game. The tree of no game until a load succeeds.
  const CommandTree& tree() const { return tree_; }
  // The game file as read. Empty until a load succeeds.
  const Document& document() const { return document_; }
  // The JsonCpp document, its keys lower-cased, when kept. Null until a load
  // with Text::kKeep succeeds.
  const Json::Value& json() const { return json_; }
  // The substitutes of the "synonyms" member. Empty until a load succeeds.
  const SynonymTable& synonyms() const { return synonyms_; }
  // Frees the JsonCpp document and the tree's links to it.
  void dropJson();

  // The file's text, which the document reads. The offsets of the
  // document's values are offsets into it.
  const std::string& text() const { return text_; }

 private:
  void clear();
  // Reads text_ and compiles it, keeping a JsonCpp document as text says.
  bool loadText(LoadError* error, Text text);

  std::string text_;
  Document document_;
  CommandTree tree_;
  Json::Value json_;
  SynonymTable synonyms_;
};

// A member of the document's top level ("game", "start", "end"), or null
// when it is missing.
const Json::Value& topLevelMember(const Json::Value& document, const char* key);

}  // namespace thicket

#endif  // GAME_GAME_H_
