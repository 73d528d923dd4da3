// The game: a game file loaded once, then only read. thicket, the checker,
// thicket-test and the web page all load through it, so that they refuse the
// same files with the same messages and play the same document.
#ifndef GAME_GAME_H_
#define GAME_GAME_H_

#include <string>
#include <string_view>

#include <json/value.h>

#include "game/synonyms.h"

class Game {
 public:
  // Whether the file's text is kept once loaded: tools that say where in the
  // file something stands keep it; play needs only the document.
  enum class Text { kDrop, kKeep };

  Game() = default;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Loads the game file at path: a regular file, or a pipe or a device, read
  // once. On failure returns false with the player's message in *err (see
  // kLoadingMessages; a syntax error starts with kSyntaxErrorPrefix), and the
  // game is left empty.
  bool load(const std::string& path, std::string* err, Text text = Text::kDrop);

  // The same on the bytes of a game file, which need not outlive the call.
  // More than kMaxGameFileBytes are refused as a file that long is.
  bool loadBytes(std::string_view bytes, std::string* err, Text text = Text::kDrop);

  // The parsed document, its keys lower-cased. Null until a load succeeds.
  const Json::Value& document() const { return document_; }
  // The substitutes of the "synonyms" member. Empty until a load succeeds.
  const SynonymTable& synonyms() const { return synonyms_; }
  // The file's text when it was kept, else empty. The offsets of the
  // document's values (Json::Value::getOffsetStart) are offsets into it.
  const std::string& text() const { return text_; }

 private:
  void clear();

  Json::Value document_;
  SynonymTable synonyms_;
  std::string text_;
};

#endif  // GAME_GAME_H_
