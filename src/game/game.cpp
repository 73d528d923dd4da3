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
  if (text == Text::kKeep) text_ = std::move(bytes);
  return true;
}

bool Game::loadBytes(std::string_view bytes, std::string* err, Text text) {
  clear();
  if (!loadGameText(bytes, &document_, synonyms_, err)) {
    clear();
    return false;
  }
  if (text == Text::kKeep) text_.assign(bytes);
  return true;
}

void Game::clear() {
  document_ = Json::Value();
  synonyms_.clear();
  std::string().swap(text_);
}
