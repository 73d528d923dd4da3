// Fuzz target: the bytes are a game file, run through the whole loading
// sequence. A failed load must give one of the loading messages, and the
// load of every program, into the one document, must give what loading
// through a JsonCpp document gives: the same message, synonyms and compiled
// tree, and the same document as JsonCpp's reading of the text converted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <json/value.h>

#include "game/command_tree.h"
#include "game/document.h"
#include "game/game.h"
#include "game/game_file.h"
#include "game/normalize.h"

using namespace thicket;

namespace {

bool isLoadingMessage(const std::string& message) {
  if (message.compare(0, std::strlen(kSyntaxErrorPrefix), kSyntaxErrorPrefix) == 0) {
    return message.size() > std::strlen(kSyntaxErrorPrefix);
  }
  for (const char* known : kLoadingMessages) {
    if (message == known) return true;
  }
  return false;
}

// After loading, the keys that the loader lower-cases hold no A to Z: those of
// objects reached through members and through the elements of member arrays.
bool keysLowered(const Json::Value& object) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const char* end = nullptr;
    for (const char* p = it.memberName(&end); p != end; ++p) {
      if (lowercaseByte(*p) != *p) return false;
    }
    if (it->isObject() && !keysLowered(*it)) return false;
    if (it->isArray()) {
      for (const Json::Value& element : *it) {
        if (element.isObject() && !keysLowered(element)) return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Json::Value document;
  SynonymTable synonyms;
  std::string err;
  const bool loads = loadGameText(text, &document, synonyms, &err);
  if (loads) {
    if (!document.isObject() || !err.empty() || !keysLowered(document)) std::abort();
  } else if (!isLoadingMessage(err)) {
    std::abort();
  }
  Game game;
  std::string playErr;
  if (game.loadBytes(text, &playErr) != loads || playErr != err) std::abort();
  if (loads && (game.synonyms() != synonyms ||
                game.tree().dump() !=
                    CommandTree::ofDocument(document, CommandTree::Links::kDrop).dump())) {
    std::abort();
  }
  if (loads) {
    Json::Value parsed;
    if (!parseGameText(text, &parsed, &err)) std::abort();
    Document converted;
    converted.convert(parsed, text);
    if (converted.dump() != game.document().dump()) std::abort();
  }
  return 0;
}
