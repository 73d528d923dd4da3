/*
 * Keeps variables in a map together with bytes_, the sum of cost() over every entry. Both set()
 * and assign() go through store(): set() refuses growth past kMaxBytes and assign() does not,
 * while erase() takes an entry's cost back out. Reference pairing and the substitution helpers
 * build strings from forEachSubstitutedPiece.
 */
#include "vars/variable_table.h"

#include <algorithm>

namespace thicket {

VariableTable::VariableTable(
    std::initializer_list<std::pair<const std::string, std::string>> entries) {
  // Uses assign, so these tables ignore the bound; a repeated name keeps its last value.
  for (const auto& entry : entries) assign(entry.first, entry.second);
}

const std::string* VariableTable::find(std::string_view name) const {
  const auto it = entries_.find(name);
  return it != entries_.end() ? &it->second : nullptr;
}

bool VariableTable::set(std::string_view name, std::string_view value) {
  bool stored = false;
  // stored stays false only when the bounded check refuses the value.
  store(name, value, true, &stored);
  return stored;
}

void VariableTable::assign(std::string_view name, std::string_view value) {
  bool stored = false;
  store(name, value, false, &stored);
}

void VariableTable::erase(std::string_view name) {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return;
  // cost reads capacities, which an in-place write leaves as they were, so this subtracts what was
  // counted.
  bytes_ -= cost(it->first, it->second);
  entries_.erase(it);
}

void VariableTable::store(std::string_view name, std::string_view value, bool bounded,
                          bool* stored) {
  auto it = entries_.find(name);
  std::size_t before = 0;
  std::string fresh;
  if (it != entries_.end()) {
    before = cost(it->first, it->second);
    // A value that fits the buffer it replaces, without much to spare, is
    // written in place; otherwise a buffer of its own size is made, so that
    // the count stays close to what the entry really holds.
    std::string& old = it->second;
    // In place, the cost does not change.
    if (value.size() <= old.capacity() && old.capacity() - value.size() <= 1024) {
      old.assign(value.data(), value.size());
      *stored = true;
      return;
    }
    fresh.assign(value.data(), value.size());
    const std::size_t after = cost(it->first, fresh);
    // Only growth is checked, so a smaller value is always stored. The room left is written
    // without overflow and is zero once assign has taken bytes_ past kMaxBytes.
    if (bounded && after > before && after - before > kMaxBytes - std::min(bytes_, kMaxBytes)) {
      return;
    }
    old.swap(fresh);
    bytes_ = bytes_ - before + after;
    *stored = true;
    return;
  }
  std::string key(name);
  fresh.assign(value.data(), value.size());
  const std::size_t after = cost(key, fresh);
  // A new entry must fit its whole cost in the room left.
  if (bounded && after > kMaxBytes - std::min(bytes_, kMaxBytes)) return;
  entries_.emplace(std::move(key), std::move(fresh));
  bytes_ += after;
  *stored = true;
}

bool nextReference(std::string_view text, std::size_t from, std::size_t* open,
                   std::size_t* close) {
  const std::size_t first = text.find('%', from);
  if (first == std::string_view::npos) return false;
  // For "a%b%c%", the signs at 1 and 3 pair; searching from 4 finds only the sign at 5, so false,
  // and the trailing "%" stays literal.
  const std::size_t second = text.find('%', first + 1);
  if (second == std::string_view::npos) return false;
  *open = first;
  *close = second;
  return true;
}

void substituteVariablesInto(const VariableTable& variables, std::string_view text,
                             std::string* result) {
  result->clear();
  // Returning true keeps every piece, so the full substituted text is built.
  forEachSubstitutedPiece(variables, text, [result](std::string_view piece) {
    result->append(piece.data(), piece.size());
    return true;
  });
}

std::string substituteVariables(const VariableTable& variables, std::string_view text) {
  std::string result;
  substituteVariablesInto(variables, text, &result);
  return result;
}

}  // namespace thicket
