// Variables: the game's named text values with the memory they may take, the
// pairing of %name% references, and their substitution in texts.
#ifndef VARS_VARIABLE_TABLE_H_
#define VARS_VARIABLE_TABLE_H_

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace thicket {

// Variable name to value, both byte strings, in byte-wise order of names. The
// table counts the memory its entries take, so that a game cannot fill memory
// through s: directives.
class VariableTable {
 public:
  using Entries = std::map<std::string, std::string, std::less<>>;

  // What one entry costs beyond the bytes of its name and value: the map's
  // node, the two string headers and the allocator's bookkeeping.
  static constexpr std::size_t kEntryBytes = 128;
  // set() stores nothing that would take the table past this many bytes.
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  VariableTable() = default;
  VariableTable(std::initializer_list<std::pair<const std::string, std::string>> entries);

  // The value stored under name, or null when it is unset.
  const std::string* find(std::string_view name) const;

  // Sets name to value unless that would take the table past kMaxBytes; then
  // nothing changes and false is returned.
  bool set(std::string_view name, std::string_view value);

  // Sets name to value whatever the bound. Only for "remainder", which
  // matching sets before every chosen action and which holds one line at most,
  // so the table passes kMaxBytes by one line's worth at most.
  void assign(std::string_view name, std::string_view value);

  // Unsets name, whose bytes no longer count; nothing when it is unset.
  void erase(std::string_view name);

  // Bytes that the entries take, as counted against kMaxBytes.
  std::size_t bytes() const { return bytes_; }

  const Entries& entries() const { return entries_; }

 private:
  static std::size_t cost(const std::string& name, const std::string& value) {
    return kEntryBytes + name.capacity() + value.capacity();
  }
  void store(std::string_view name, std::string_view value, bool bounded, bool* stored);

  Entries entries_;
  std::size_t bytes_ = 0;
};

// The value stored under key in a table (the variable table or the synonym
// table); else the fallback when one is given ("" is a fallback); else the key
// itself. The view lives as long as the entry, the fallback or the key.
template <typename Map, typename Key, typename = typename Map::mapped_type>
std::string_view lookupOr(const Map& table, const Key& key, const char* fallback) {
  const auto it = table.find(key);
  if (it != table.end()) return it->second;
  return fallback != nullptr ? std::string_view(fallback) : std::string_view(key);
}

inline std::string_view lookupOr(const VariableTable& table, std::string_view key,
                                 const char* fallback) {
  return lookupOr(table.entries(), key, fallback);
}

// What an unset variable reads as in a text.
constexpr char kUnsetText[] = "[NULL]";

// Finds the next reference at or after from: percent signs pair strictly left
// to right, so the reference runs from the sign at *open to the one at *close,
// and its name lies between them. False when fewer than two signs remain.
bool nextReference(std::string_view text, std::size_t from, std::size_t* open,
                   std::size_t* close);

// One substitution adds at most this many bytes of values (and "[NULL]"s) to
// its text: a reference whose value would pass the limit is replaced by
// nothing, so that a game that doubles a variable cannot exhaust memory.
constexpr std::size_t kMaxSubstitutedBytes = std::size_t{64} << 10;

// Calls piece(std::string_view) for each run of text as substitution makes it,
// in order: the literal runs and the values that replace references. Values
// are not rescanned; an unpaired last sign and what follows stay literal.
// Stops early when piece returns false.
template <typename Piece>
void forEachSubstitutedPiece(const VariableTable& variables, std::string_view text,
                             Piece&& piece) {
  std::size_t resume = 0;
  std::size_t added = 0;
  std::size_t open = 0;
  std::size_t close = 0;
  while (nextReference(text, resume, &open, &close)) {
    if (open > resume && !piece(text.substr(resume, open - resume))) return;
    const std::string_view value =
        lookupOr(variables, text.substr(open + 1, close - open - 1), kUnsetText);
    if (value.size() <= kMaxSubstitutedBytes - added) {
      added += value.size();
      if (!value.empty() && !piece(value)) return;
    }
    resume = close + 1;
  }
  if (resume < text.size()) piece(text.substr(resume));
}

// Returns text with each %name% replaced as forEachSubstitutedPiece says.
std::string substituteVariables(const VariableTable& variables, std::string_view text);

// The same in *result, whose storage is reused.
void substituteVariablesInto(const VariableTable& variables, std::string_view text,
                             std::string* result);

}  // namespace thicket

#endif  // VARS_VARIABLE_TABLE_H_
