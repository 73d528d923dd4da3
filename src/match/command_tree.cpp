/*
 * Builds and searches the lookup tables of CommandTree: an open-addressed table of a large node's
 * non-null members, keyed by a 64-bit hash, and its overlays with their conditions read up front.
 * indexOf hands out an index, building it on first request and caching it either in the caller's
 * slot or in a map keyed by the node's address. Tables live in a deque, so their addresses stay
 * fixed as more are built.
 */
#include "match/command_tree.h"

namespace {

std::string_view memberName(const Json::Value::const_iterator& it) {
  const char* end = nullptr;
  const char* begin = it.memberName(&end);
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace

std::uint64_t hashKey(std::string_view key) {
  // FNV-1a, then a final mix so that the low bits spread.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash ^ (hash >> 29);
}

// Linear probing. The loop ends only at an empty slot or a match, and build leaves at least half
// of the slots empty.
const IndexedMember* NodeIndex::find(std::string_view key, std::uint64_t hash) const {
  const std::size_t mask = members.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const IndexedMember& entry = members[slot];
    if (entry.value == nullptr) return nullptr;
    if (entry.hash == hash && entry.key == key) return &entry;
  }
}

const NodeIndex* CommandTree::indexOf(const Json::Value& node, const NodeIndex** slot) const {
  if (slot != nullptr && *slot != nullptr) return *slot;
  // Small nodes and nodes that are not objects are not cached either, so this check is repeated on
  // each call.
  if (!node.isObject() || node.size() < kIndexedMembers) return nullptr;
  if (slot == nullptr) {
    const NodeIndex*& kept = unslotted_[&node];
    if (kept == nullptr) kept = &build(node);
    return kept;
  }
  *slot = &build(node);
  return *slot;
}

const NodeIndex& CommandTree::build(const Json::Value& node) const {
  NodeIndex& index = indexes_.emplace_back();
  index.node = &node;
  // At most half full, so that a search for a missing key ends soon.
  std::size_t size = 2;
  while (size < 2 * static_cast<std::size_t>(node.size())) size *= 2;
  index.members.resize(size);
  const Json::Value* status = nullptr;
  for (auto it = node.begin(); it != node.end(); ++it) {
    // Null members get no slot, so find treats them as missing.
    if (it->isNull()) continue;
    const std::string_view key = memberName(it);
    if (key == kStatusKey) status = &*it;
    const std::uint64_t hash = hashKey(key);
    std::size_t at = hash & (size - 1);
    while (index.members[at].value != nullptr) at = (at + 1) & (size - 1);
    index.members[at] = IndexedMember{hash, key, &*it, nullptr};
  }

  const auto addOverlay = [&](const Json::Value& overlay, Json::ArrayIndex) {
    IndexedOverlay& entry = index.overlays.emplace_back();
    entry.node = &overlay;
    std::string text;
    entry.hasCondition = readCondition(overlay, &text, &entry.condition);
    // A condition read from a number or a boolean needs its text kept.
    if (entry.hasCondition && !text.empty()) {
      entry.condition = parseCondition(conditionTexts_.emplace_back(std::move(text)));
    }
  };
  if (status != nullptr) forEachOverlay(*status, addOverlay);
  return index;
}
