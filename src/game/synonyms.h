// The synonym table: substitute words that a player may type for the words
// of the command tree.
#ifndef GAME_SYNONYMS_H_
#define GAME_SYNONYMS_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <json/value.h>

namespace thicket {

// Substitute word to canonical word, both lower case. Filled once while
// loading and only read afterwards. Read and walked as a map; matching,
// which looks up every typed word, searches a table of hashes beside it,
// where a word with no entry costs one slot, mostly empty.
class SynonymTable {
 public:
  using Map = std::unordered_map<std::string, std::string>;
  using value_type = Map::value_type;
  using iterator = Map::const_iterator;
  using const_iterator = Map::const_iterator;

  SynonymTable() = default;
  SynonymTable(std::initializer_list<value_type> entries);
  SynonymTable(const SynonymTable& other);
  SynonymTable& operator=(const SynonymTable& other);
  SynonymTable(SynonymTable&&) = default;
  SynonymTable& operator=(SynonymTable&&) = default;

  // The word of substitute, made or kept; a later word replaces an earlier.
  std::string& operator[](const std::string& substitute);

  // The word of substitute, whose hash is hashKey(substitute), or null.
  const std::string* wordOf(std::string_view substitute, std::uint64_t hash) const;
  // Asks the processor for the slot where wordOf starts for hash. Only a hint.
  void prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }

  const_iterator find(const std::string& substitute) const { return map_.find(substitute); }
  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  void clear();

  bool operator==(const SynonymTable& other) const { return map_ == other.map_; }
  bool operator!=(const SynonymTable& other) const { return map_ != other.map_; }

 private:
  // A slot of the hash table: an entry and the low bits of its hash.
  struct Slot {
    std::uint32_t hash;
    std::uint32_t entry;  // its number in entries_ + 1, or 0 for an empty slot
  };

  // Adds entry, new in the map, to the hash table.
  void index(const value_type& entry);
  // Writes entries_[entry] into a free slot.
  void place(std::uint32_t entry);

  Map map_;
  std::vector<const value_type*> entries_;  // the map's entries, which never move
  std::vector<Slot> slots_;                 // a power of two of them, at most half full
};

// Loading errors of the "synonyms" member, shown to the player as they stand.
extern const char kSynonymsNotArray[];
extern const char kInvalidSynonymEntry[];
extern const char kInvalidSynonym[];

// Stores every substitute of the document's "synonyms" member, lower-cased,
// mapped to its lower-cased word; a later substitute replaces an earlier one.
// Adds "synonyms" to the document as null when it is missing. On failure
// returns false with the message in *err; the table may then be partly filled.
bool loadSynonyms(Json::Value& document, SynonymTable& table, std::string* err);

}  // namespace thicket

#endif  // GAME_SYNONYMS_H_
