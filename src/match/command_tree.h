// The command tree as matching reads it. A command node with many members
// gets a lookup table of its members and its overlays with their conditions
// read once, built the first time matching visits it: loading pays nothing,
// and a word looked up in a large node (the top of a big game, with thousands
// of verbs) touches one slot of a table instead of a walk down the document's
// map. Small nodes are read where they stand, which costs less than building
// a table on a first visit.
#ifndef MATCH_COMMAND_TREE_H_
#define MATCH_COMMAND_TREE_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <json/value.h>

#include "match/tree_walk.h"
#include "vars/condition.h"

struct NodeIndex;

// A member of an indexed node whose value is not null.
struct IndexedMember {
  std::uint64_t hash = 0;
  std::string_view key;                      // in the document
  const Json::Value* value = nullptr;        // null for an empty slot
  mutable const NodeIndex* index = nullptr;  // value's index once made
};

// One overlay of an indexed node (see forEachOverlay).
struct IndexedOverlay {
  const Json::Value* node = nullptr;
  bool hasCondition = false;  // "*if*" is there and is neither an array nor an object
  Condition condition;        // its text, read as a condition
  mutable const NodeIndex* index = nullptr;
};

struct NodeIndex {
  const Json::Value* node = nullptr;     // an object
  std::vector<IndexedOverlay> overlays;  // in the order of the file
  std::vector<IndexedMember> members;    // open addressing; size a power of two

  // The member under key, whose hash is hashKey(key), or null.
  const IndexedMember* find(std::string_view key, std::uint64_t hash) const;
};

// The hash that tables are built and searched with.
std::uint64_t hashKey(std::string_view key);

// Nodes with at least this many members are indexed.
constexpr Json::ArrayIndex kIndexedMembers = 16;

// The document must outlive the tree and stay unchanged while it exists.
class CommandTree {
 public:
  explicit CommandTree(const Json::Value& root) : root_(root) {}
  CommandTree(const CommandTree&) = delete;
  CommandTree& operator=(const CommandTree&) = delete;

  const Json::Value& root() const { return root_; }

  // The index of node when it is an object with at least kIndexedMembers
  // members, else null. The index is made on first use and kept in *slot,
  // or, without a slot, in the tree.
  const NodeIndex* indexOf(const Json::Value& node, const NodeIndex** slot) const;

  // Where the root's index is kept.
  const NodeIndex** rootSlot() const { return &rootIndex_; }

 private:
  const NodeIndex& build(const Json::Value& node) const;

  const Json::Value& root_;
  mutable const NodeIndex* rootIndex_ = nullptr;
  mutable std::deque<NodeIndex> indexes_;
  // Indexes of nodes reached from a node without an index of its own.
  mutable std::unordered_map<const Json::Value*, const NodeIndex*> unslotted_;
  // The condition texts of overlays whose "*if*" is a number or a boolean.
  mutable std::deque<std::string> conditionTexts_;
};

#endif  // MATCH_COMMAND_TREE_H_
