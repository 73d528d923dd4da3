// The synonym table: substitute words that a player may type for the words
// of the command tree.
#ifndef GAME_SYNONYMS_H_
#define GAME_SYNONYMS_H_

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace thicket {

class Document;

// Substitute word to canonical word, both lower case. Filled once while
// loading and only read afterwards. Walked in the order in which the
// substitutes first came; matching, which looks up every typed word, searches
// a table of hashes beside the entries, where a word with no entry costs one
// slot, mostly empty, and never more than kMaxProbes (game/hash_key.h).
class SynonymTable {
 public:
  using value_type = std::pair<std::string, std::string>;
  using iterator = std::deque<value_type>::const_iterator;
  using const_iterator = std::deque<value_type>::const_iterator;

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

  const_iterator find(const std::string& substitute) const;
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();

  // The same substitutes with the same words, in any order.
  bool operator==(const SynonymTable& other) const;
  bool operator!=(const SynonymTable& other) const { return !(*this == other); }

 private:
  // A slot of the hash table: an entry and the low bits of its hash.
  struct Slot {
    std::uint32_t hash;
    std::uint32_t entry;  // its number in entries_ + 1, or 0 for an empty slot
  };

  // The number + 1 of substitute's entry, whose hash is hash, or 0.
  std::uint32_t entryOf(std::string_view substitute, std::uint64_t hash) const;
  // Adds the last entry of entries_, new, to the search.
  void index();
  // Places every entry again in a table of size slots, or twice, four times
  // ... as many up to most; past most, gives the slots up for sorted_.
  void rebuild(std::size_t size, std::size_t most);
  // Writes entries_[entry], whose hash is hash, into a free slot fewer than
  // kMaxProbes slots from its home; false when there is none.
  bool place(std::uint32_t entry, std::uint32_t hash);

  std::deque<value_type> entries_;  // in the order they came; they never move
  std::vector<Slot> slots_;         // a power of two of them, at most half full
  // Once a table could not keep its keys near home (keys aimed at a known
  // hash): the entries by substitute, and no slots.
  std::map<std::string_view, std::uint32_t> sorted_;
  bool useSorted_ = false;
};

// Loading errors of the "synonyms" member, shown to the player as they stand.
extern const char kSynonymsNotArray[];
extern const char kInvalidSynonymEntry[];
extern const char kInvalidSynonym[];

// Stores every substitute of the document's "synonyms" member, lower-cased,
// mapped to its lower-cased word; a later substitute replaces an earlier one.
// On failure returns false with the message in *err; the table may then be
// partly filled.
bool loadSynonyms(const Document& document, SynonymTable& table, std::string* err);

}  // namespace thicket

#endif  // GAME_SYNONYMS_H_
