// The command tree as matching reads it: for each command node a lookup table
// of its members and its overlays with their conditions read once. A node's
// index is built the first time matching visits it, so loading pays nothing
// and a line touches a few compact tables instead of the document's maps.
#ifndef MATCH_COMMAND_TREE_H_
#define MATCH_COMMAND_TREE_H_

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "vars/condition.h"

struct NodeIndex;

// A member of a command node whose value is not null.
struct IndexedMember {
  std::uint64_t hash = 0;
  std::string_view key;  // in the document
  const Json::Value* value = nullptr;  // null for an empty slot of the table
  mutable const NodeIndex* index = nullptr;  // value's index once visited
};

// One element of a node's "*status*" that is an object.
struct IndexedOverlay {
  const Json::Value* node = nullptr;
  bool hasCondition = false;  // "*if*" is there and is neither an array nor an object
  Condition condition;        // its text, read as a condition
  mutable const NodeIndex* index = nullptr;
};

struct NodeIndex {
  const Json::Value* node = nullptr;  // an object
  std::vector<IndexedOverlay> overlays;  // in "*status*" order
  std::vector<IndexedMember> members;    // open addressing; size a power of two

  // The member under key, whose hash is hashKey(key), or null.
  const IndexedMember* find(std::string_view key, std::uint64_t hash) const;
};

// The hash that tables are built and searched with.
std::uint64_t hashKey(std::string_view key);

// The document must outlive the tree and stay unchanged while it exists.
class CommandTree {
 public:
  explicit CommandTree(const Json::Value& root) : root_(root) {}
  CommandTree(const CommandTree&) = delete;
  CommandTree& operator=(const CommandTree&) = delete;

  const Json::Value& root() const { return root_; }

  // The index of an object node, built on first use and kept in *slot.
  const NodeIndex& indexOf(const Json::Value& node, const NodeIndex** slot) const;
  // Where the root's index is kept.
  const NodeIndex** rootSlot() const { return &rootIndex_; }

 private:
  const Json::Value& root_;
  mutable const NodeIndex* rootIndex_ = nullptr;
  mutable std::deque<NodeIndex> indexes_;
  // The condition texts of overlays whose "*if*" is a number or a boolean.
  mutable std::deque<std::string> conditionTexts_;
};

#endif  // MATCH_COMMAND_TREE_H_
