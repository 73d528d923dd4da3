#include "game/synonyms.h"

#include <utility>

#include "game/command_tree.h"
#include "game/normalize.h"

namespace thicket {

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

SynonymTable::SynonymTable(std::initializer_list<value_type> entries) {
  for (const value_type& entry : entries) (*this)[entry.first] = entry.second;
}

SynonymTable::SynonymTable(const SynonymTable& other) : map_(other.map_) {
  for (const value_type& entry : map_) index(entry);
}

SynonymTable& SynonymTable::operator=(const SynonymTable& other) {
  if (this != &other) {
    SynonymTable copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::string& SynonymTable::operator[](const std::string& substitute) {
  const auto [it, made] = map_.try_emplace(substitute);
  if (made) index(*it);
  return it->second;
}

void SynonymTable::clear() {
  map_.clear();
  entries_.clear();
  slots_.clear();
}

void SynonymTable::index(const value_type& entry) {
  entries_.push_back(&entry);
  const std::uint32_t count = static_cast<std::uint32_t>(entries_.size());
  if (2 * count <= slots_.size()) {
    place(count - 1);
    return;
  }
  // Twice the room, and every entry placed again.
  slots_.assign(slots_.empty() ? 16 : 2 * slots_.size(), Slot{0, 0});
  for (std::uint32_t e = 0; e < count; ++e) place(e);
}

void SynonymTable::place(std::uint32_t entry) {
  const std::uint32_t hash = static_cast<std::uint32_t>(hashKey(entries_[entry]->first));
  std::size_t at = hash & (slots_.size() - 1);
  while (slots_[at].entry != 0) at = (at + 1) & (slots_.size() - 1);
  slots_[at] = Slot{hash, entry + 1};
}

const std::string* SynonymTable::wordOf(std::string_view substitute, std::uint64_t hash) const {
  if (slots_.empty()) return nullptr;
  const std::uint32_t low = static_cast<std::uint32_t>(hash);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = low & mask; slots_[at].entry != 0; at = (at + 1) & mask) {
    if (slots_[at].hash != low) continue;
    const value_type& entry = *entries_[slots_[at].entry - 1];
    if (entry.first == substitute) return &entry.second;
  }
  return nullptr;
}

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

}  // namespace thicket
