#include "game/game.h"

#include <exception>
#include <string>
#include <utility>

#include "game/game_file.h"
#include "game/normalize.h"
#include "game/plain_json.h"

namespace thicket {

bool Game::load(const std::string& path, std::string* err, Text text) {
  clear();
  std::string bytes;
  if (!readGameText(path, &bytes)) {
    *err = kErrorOpening;
    return false;
  }
  if (text == Text::kDrop && loadPlainGame(bytes, &tree_, synonyms_)) return true;
  if (!loadGameText(bytes, &document_, synonyms_, err)) {
    clear();
    return false;
  }
  if (text == Text::kKeep) {
    text_ = std::move(bytes);
  } else {
    std::string().swap(bytes);  // before the tree is made beside the document
  }
  compile(text);
  return true;
}

bool Game::loadBytes(std::string_view bytes, std::string* err, Text text) {
  clear();
  if (text == Text::kDrop && loadPlainGame(bytes, &tree_, synonyms_)) return true;
  if (!loadGameText(bytes, &document_, synonyms_, err)) {
    clear();
    return false;
  }
  if (text == Text::kKeep) text_.assign(bytes);
  compile(text);
  return true;
}

void Game::compile(Text text) {
  tree_ = CommandTree::ofDocument(document_, text == Text::kKeep ? CommandTree::Links::kKeep
                                                                  : CommandTree::Links::kDrop);
  if (text == Text::kDrop) document_ = Json::Value();
}

void Game::dropDocument() {
  tree_.dropLinks();
  document_ = Json::Value();
  std::string().swap(text_);
}

void Game::clear() {
  tree_ = CommandTree();
  document_ = Json::Value();
  synonyms_.clear();
  std::string().swap(text_);
}

bool loadPlainGame(std::string_view text, CommandTree* tree, SynonymTable& synonyms) {
  if (text.size() > kMaxGameFileBytes) return false;
  try {
    PlainDocument document;
    if (!document.read(text)) return false;
    // The synonym list is small: JsonCpp reads it from where it starts, and
    // it is lower-cased and loaded as in a document of its own.
    const PlainDocument::Ref list = document.find(document.root(), "synonyms");
    if (list == nullptr) return false;
    Json::Value small(Json::objectValue);
    std::string err;
    if (!parseGameText(text.substr(PlainDocument::start(list)), &small["synonyms"], &err)) {
      return false;
    }
    normalizeKeys(small);
    if (loadSynonyms(small, synonyms, &err)) {
      *tree = CommandTree::ofDocument(document);
      return true;
    }
  } catch (const std::exception&) {
    // Out of memory: loading through JsonCpp gives the message.
  }
  synonyms.clear();
  *tree = CommandTree();
  return false;
}

const Json::Value& topLevelMember(const Json::Value& document, const char* key) {
  static const Json::Value kMissing;
  const Json::Value* value =
      document.isObject() ? document.find(key, key + std::char_traits<char>::length(key)) : nullptr;
  return value != nullptr ? *value : kMissing;
}

}  // namespace thicket
