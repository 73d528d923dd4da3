#include "game/game.h"

#include <utility>

#include "game/game_file.h"

bool Game::load(const std::string& path, std::string* err, Text text) {
  clear();
  std::string bytes;
  if (!readGameText(path, &bytes)) {
    *err = kErrorOpening;
    return false;
  }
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
