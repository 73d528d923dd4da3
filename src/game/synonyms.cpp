/*
 * Fills a SynonymTable from a document's "synonyms" array and keeps the table's lookup. Entries
 * sit in a deque in arrival order; operator[] adds a new one and index() files it in an
 * open-addressing table of slots, each holding the low 32 bits of a hash and the entry's number
 * plus one. When some entry cannot sit within kMaxProbes slots of its home even after the allowed
 * growths, the slots are dropped for a map of string_views into the deque, which stay valid
 * because entries never move.
 */
#include "game/synonyms.h"

#include <algorithm>
#include <utility>

#include "game/document.h"
#include "game/hash_key.h"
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
bool scalarText(const Document& document, Document::Ref value, std::string* text) {
  // A missing member reads like null, so an absent "word" gives "" and then fails as empty.
  if (value == nullptr || Document::isNull(value)) {
    text->clear();
    return true;
  }
  if (Document::isArray(value) || Document::isObject(value)) return false;
  text->assign(document.text(value));
  return true;
}

}  // namespace

// A later pair with the same substitute replaces an earlier one, as operator[] does.
SynonymTable::SynonymTable(std::initializer_list<value_type> entries) {
  for (const value_type& entry : entries) (*this)[entry.first] = entry.second;
}

// Builds its own index entry by entry instead of copying slots_ and sorted_, because sorted_ keys
// view strings in other's deque; the copy may end with slots even when other fell back to the map.
SynonymTable::SynonymTable(const SynonymTable& other) {
  for (const value_type& entry : other.entries_) {
    entries_.push_back(entry);
    index();
  }
}

SynonymTable& SynonymTable::operator=(const SynonymTable& other) {
  if (this != &other) {
    // Copy, then move: the copy's sorted_ keys already point into its own deque, and the move
    // hands that deque over whole.
    SynonymTable copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::string& SynonymTable::operator[](const std::string& substitute) {
  // A substitute already present keeps its place in entries_ and only its word is replaced.
  if (const std::uint32_t entry = entryOf(substitute, hashKey(substitute)); entry != 0) {
    return entries_[entry - 1].second;
  }
  entries_.emplace_back(substitute, std::string());
  index();
  return entries_.back().second;
}

SynonymTable::const_iterator SynonymTable::find(const std::string& substitute) const {
  const std::uint32_t entry = entryOf(substitute, hashKey(substitute));
  // Entry numbers are one-based so that 0 can mean absent.
  return entry == 0 ? entries_.end() : entries_.begin() + (entry - 1);
}

void SynonymTable::clear() {
  entries_.clear();
  slots_.clear();
  sorted_.clear();
  // Reset so that the next insert starts a fresh hash table of 16 slots.
  useSorted_ = false;
}

bool SynonymTable::operator==(const SynonymTable& other) const {
  // Substitutes are unique within each table, so equal sizes and every entry found in other with
  // the same word mean equal mappings.
  if (size() != other.size()) return false;
  for (const value_type& entry : entries_) {
    const std::uint32_t found = other.entryOf(entry.first, hashKey(entry.first));
    if (found == 0 || other.entries_[found - 1].second != entry.second) return false;
  }
  return true;
}

void SynonymTable::index() {
  // entries_.back() is the new entry, whose number plus one is count.
  const std::uint32_t count = static_cast<std::uint32_t>(entries_.size());
  if (useSorted_) {
    sorted_.emplace(entries_.back().first, count);
    return;
  }
  const std::uint32_t hash = static_cast<std::uint32_t>(hashKey(entries_.back().first));
  // The smallest power of two, at least 16, that keeps count at most half of it: 8 entries fit 16
  // slots, and the 9th makes it 32.
  std::size_t size = 16;
  while (size < 2 * std::size_t{count}) size *= 2;
  // Places only the new entry when the slots are already large enough and a free slot lies near
  // its home.
  if (slots_.size() >= size && place(count - 1, hash)) return;
  // Room for twice the entries, or twice the slots when a key would stand
  // too far from home, and every entry placed again.
  rebuild(std::max(size, 2 * slots_.size()), size << kMaxGrowths);
}

void SynonymTable::rebuild(std::size_t size, std::size_t most) {
  // Each round empties every slot and places all entries again, doubling on any failure; most caps
  // growth at kMaxGrowths doublings of the wanted size.
  for (; size <= most; size *= 2) {
    slots_.assign(size, Slot{0, 0});
    bool placed = true;
    for (std::uint32_t e = 0; placed && e < entries_.size(); ++e) {
      placed = place(e, static_cast<std::uint32_t>(hashKey(entries_[e].first)));
    }
    if (placed) return;
  }
  // Swapping with an empty vector frees the slots' memory, which clear() would keep.
  std::vector<Slot>().swap(slots_);
  useSorted_ = true;
  // The map's keys view the deque's strings, which adding at the end of the deque never moves.
  for (std::uint32_t e = 0; e < entries_.size(); ++e) sorted_.emplace(entries_[e].first, e + 1);
}

bool SynonymTable::place(std::uint32_t entry, std::uint32_t hash) {
  // The size of slots_ is a power of two, so the mask keeps the low bits of hash: with 32 slots,
  // hash 37 starts at slot 5.
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  // Linear probing: the entry lands at home or in one of the next kMaxProbes - 1 slots, wrapping
  // at the end.
  for (std::uint32_t probes = 1; slots_[at].entry != 0; ++probes) {
    if (probes == kMaxProbes) return false;
    at = (at + 1) & mask;
  }
  // Stores entry + 1 so that 0 can mark an empty slot.
  slots_[at] = Slot{hash, entry + 1};
  return true;
}

std::uint32_t SynonymTable::entryOf(std::string_view substitute, std::uint64_t hash) const {
  if (useSorted_) {
    const auto found = sorted_.find(substitute);
    return found == sorted_.end() ? 0 : found->second;
  }
  // No slots: a new or cleared table.
  if (slots_.empty()) return 0;
  const std::uint32_t low = static_cast<std::uint32_t>(hash);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = low & mask;
  // The scan stops at an empty slot, since place never passes one, and after kMaxProbes slots,
  // which place never goes beyond.
  for (std::uint32_t probes = 0; probes < kMaxProbes && slots_[at].entry != 0;
       ++probes, at = (at + 1) & mask) {
    // Comparing the stored 32-bit hash first skips most string comparisons.
    if (slots_[at].hash != low) continue;
    if (entries_[slots_[at].entry - 1].first == substitute) return slots_[at].entry;
  }
  return 0;
}

const std::string* SynonymTable::wordOf(std::string_view substitute, std::uint64_t hash) const {
  const std::uint32_t entry = entryOf(substitute, hash);
  return entry == 0 ? nullptr : &entries_[entry - 1].second;
}

bool loadSynonyms(const Document& document, SynonymTable& table, std::string* err) {
  // A root that is no object, or an object with no array under "synonyms", fails with the same
  // message.
  const Document::Ref root = document.root();
  const Document::Ref synonyms =
      Document::isObject(root) ? document.find(root, "synonyms") : nullptr;
  if (synonyms == nullptr || !Document::isArray(synonyms)) {
    *err = kSynonymsNotArray;
    return false;
  }
  // Reused for every entry and substitute, so their storage is kept between them.
  std::string word;
  std::string substitute;
  for (const Document::Ref entry : document.elements(synonyms)) {
    // A null entry passes here, but it has no subs, so it fails just below with the same message.
    if (!Document::isObject(entry) && !Document::isNull(entry)) {
      *err = kInvalidSynonymEntry;
      return false;
    }
    const Document::Ref subs = Document::isObject(entry) ? document.find(entry, kSubsKey) : nullptr;
    const Document::Ref wordValue =
        Document::isObject(entry) ? document.find(entry, kWordKey) : nullptr;
    // An entry with empty subs passes and adds nothing; the word is checked in the same test as
    // the subs.
    if (!scalarText(document, wordValue, &word) || subs == nullptr || !Document::isArray(subs) ||
        word.empty()) {
      *err = kInvalidSynonymEntry;
      return false;
    }
    // The word is lower-cased once per entry, before its substitutes share it.
    lowercaseInPlace(word);
    for (const Document::Ref element : document.elements(subs)) {
      if (!scalarText(document, element, &substitute) || substitute.empty()) {
        *err = kInvalidSynonym;
        return false;
      }
      // A substitute listed under two words maps to the last one; a failure partway leaves the
      // earlier substitutes in the table.
      table[lowercaseInPlace(substitute)] = word;
    }
  }
  return true;
}

}  // namespace thicket
