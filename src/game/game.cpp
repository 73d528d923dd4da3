#include "game/game.h"

#include <exception>
#include <string>
#include <utility>

#include "game/game_file.h"

namespace thicket {

bool Game::load(const std::string& path, std::string* err, Text text) {
  clear();
  if (!readGameText(path, &text_)) {
    *err = kErrorOpening;
    return false;
  }
  return loadText(err, text);
}

bool Game::loadBytes(std::string_view bytes, std::string* err, Text text) {
  clear();
  if (bytes.size() > kMaxGameFileBytes) {
    *err = kErrorOpening;
    return false;
  }
  try {
    text_.assign(bytes);
  } catch (const std::exception&) {
    *err = kErrorOpening;
    return false;
  }
  return loadText(err, text);
}

bool Game::loadText(std::string* err, Text text) {
  if (!loadDocument(text_, &document_, synonyms_, err)) {
    clear();
    return false;
  }
  if (text == Text::kKeep) {
    SynonymTable synonyms;
    if (!loadGameText(text_, &json_, synonyms, err)) {
      clear();
      return false;
    }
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
  std::string().swap(text_);
}

const Json::Value& topLevelMember(const Json::Value& document, const char* key) {
  static const Json::Value kMissing;
  const Json::Value* value =
      document.isObject() ? document.find(key, key + std::char_traits<char>::length(key)) : nullptr;
  return value != nullptr ? *value : kMissing;
}

}  // namespace thicket
