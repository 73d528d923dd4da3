/*
 * Loads a game from a path or from bytes, each with a string-message form that wraps the LoadError
 * form. Both clear the game and fill text_. loadText then reads text_ into the document and
 * synonym table and compiles the tree. The tree is built from the document, or with Text::kKeep
 * from a JsonCpp parse of the same text with lower-cased keys, which the tree links to. Any
 * failure clears every member, so a failed load leaves an empty game.
 */
#include "game/game.h"

#include <exception>
#include <string>
#include <utility>

#include "game/game_file.h"
#include "game/normalize.h"

namespace thicket {

bool Game::load(const std::string& path, std::string* err, Text text) {
  LoadError error;
  const bool loaded = load(path, &error, text);
  // *err is written only on failure, so a successful load leaves the caller's string as it was.
  if (!loaded) *err = std::move(error.message);
  return loaded;
}

bool Game::load(const std::string& path, LoadError* error, Text text) {
  clear();
  *error = LoadError();
  if (!readGameText(path, &text_)) {
    error->message = kErrorOpening;
    return false;
  }
  return loadText(error, text);
}

bool Game::loadBytes(std::string_view bytes, std::string* err, Text text) {
  LoadError error;
  const bool loaded = loadBytes(bytes, &error, text);
  if (!loaded) *err = std::move(error.message);
  return loaded;
}

bool Game::loadBytes(std::string_view bytes, LoadError* error, Text text) {
  clear();
  *error = LoadError();
  if (bytes.size() > kMaxGameFileBytes) {
    error->message = kErrorOpening;
    return false;
  }
  // Copying the bytes can throw when memory runs short; that is reported with the opening error,
  // as an oversized text is.
  try {
    text_.assign(bytes);
  } catch (const std::exception&) {
    error->message = kErrorOpening;
    return false;
  }
  return loadText(error, text);
}

bool Game::loadText(LoadError* error, Text text) {
  if (!loadDocument(text_, &document_, synonyms_, error)) {
    clear();
    return false;
  }
  if (text == Text::kKeep) {
    // The text loaded: JsonCpp reads it too, and only memory can fail.
    if (!parseGameText(text_, &json_, &error->message)) {
      clear();
      return false;
    }
    normalizeKeys(json_);
    tree_ = CommandTree::ofDocument(json_, CommandTree::Links::kKeep);
  } else {
    tree_ = CommandTree::ofDocument(document_);
  }
  return true;
}

void Game::dropJson() {
  tree_.dropLinks();
  json_ = Json::Value();
}

void Game::clear() {
  tree_ = CommandTree();
  document_.clear();
  json_ = Json::Value();
  synonyms_.clear();
  // Swapping with an empty string releases the text's memory, which clear() would keep.
  std::string().swap(text_);
}

const Json::Value& topLevelMember(const Json::Value& document, const char* key) {
  static const Json::Value kMissing;
  const Json::Value* value =
      document.isObject() ? document.find(key, key + std::char_traits<char>::length(key)) : nullptr;
  return value != nullptr ? *value : kMissing;
}

}  // namespace thicket
