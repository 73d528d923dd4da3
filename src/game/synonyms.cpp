#include "game/synonyms.h"

#include "game/normalize.h"

const char kSynonymsNotArray[] = "Synonyms must be an array.";
const char kInvalidSynonymEntry[] = "Invalid synonym word or sub list.";
const char kInvalidSynonym[] = "Invalid synonym.";

namespace {

constexpr char kWordKey[] = "word";
constexpr char kSubsKey[] = "subs";

// A scalar's text as the game file means it: null is "", numbers and booleans
// are their text. Arrays and objects have no text.
bool scalarText(const Json::Value* value, std::string* text) {
  if (value == nullptr || value->isNull()) {
    text->clear();
    return true;
  }
  if (value->isArray() || value->isObject()) return false;
  *text = value->asString();
  return true;
}

}  // namespace

bool loadSynonyms(Json::Value& document, SynonymTable& table, std::string* err) {
  const Json::Value& synonyms = document["synonyms"];
  if (!synonyms.isArray()) {
    *err = kSynonymsNotArray;
    return false;
  }
  std::string word;
  std::string substitute;
  for (const Json::Value& entry : synonyms) {
    if (!entry.isObject() && !entry.isNull()) {
      *err = kInvalidSynonymEntry;
      return false;
    }
    const Json::Value* subs =
        entry.isObject() ? entry.find(kSubsKey, kSubsKey + sizeof kSubsKey - 1) : nullptr;
    const Json::Value* wordValue =
        entry.isObject() ? entry.find(kWordKey, kWordKey + sizeof kWordKey - 1) : nullptr;
    if (!scalarText(wordValue, &word) || subs == nullptr || !subs->isArray() ||
        word.empty()) {
      *err = kInvalidSynonymEntry;
      return false;
    }
    lowercaseInPlace(word);
    for (const Json::Value& element : *subs) {
      if (!scalarText(&element, &substitute) || substitute.empty()) {
        *err = kInvalidSynonym;
        return false;
      }
      table[lowercaseInPlace(substitute)] = word;
    }
  }
  return true;
}
