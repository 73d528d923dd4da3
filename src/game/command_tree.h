// The compiled game: the command tree, "start" and "end" made once from the
// document into one array of cells that matching and actions read, in the
// order of the document: each node with what a search of it reads after it,
// its members (each holding its key when it is short) and its overlays with
// their conditions, parsed once; then the values under it, each action its
// items, the texts and directives it runs in order, followed by their bytes.
// A large node carries a hash table of its members. Every
// value keeps where it stands in the file, and, when the tree is made to
// keep them, a link to the document's value for the tools that read both.
#ifndef GAME_COMMAND_TREE_H_
#define GAME_COMMAND_TREE_H_

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "game/hash_key.h"
#include "vars/condition.h"

namespace thicket {

// A value of the tree: a command node (an object) or an action (anything
// else), by its number among the nodes or the action items.
class TreeValue {
 public:
  TreeValue() : bits_(kNone) {}
  static TreeValue node(std::uint32_t index) { return TreeValue(index | kNodeBit); }
  static TreeValue action(std::uint32_t index) { return TreeValue(index); }
  static TreeValue none() { return TreeValue(kNone); }

  bool isNone() const { return bits_ == kNone; }
  bool isNode() const { return bits_ != kNone && (bits_ & kNodeBit) != 0; }
  std::uint32_t index() const { return bits_ & ~kNodeBit; }
  bool operator==(TreeValue other) const { return bits_ == other.bits_; }
  bool operator!=(TreeValue other) const { return bits_ != other.bits_; }

 private:
  static constexpr std::uint32_t kNodeBit = 0x80000000u;
  static constexpr std::uint32_t kNone = 0xffffffffu;
  explicit TreeValue(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_;
};

// One value that an action runs. An action is its first item and the items
// of its arrays after it, depth first: the items in order are what it runs.
struct ActionItem {
  enum class Kind : std::uint32_t {
    kText,    // a string, number, boolean or null, run as its text
    kArray,   // runs the items that follow, size - 1 of them
    kObject,  // prints "..."
  };
  Kind kind() const { return static_cast<Kind>(kindBits); }

  std::uint32_t text;  // kText: where its text's bytes stand in the tree's cells
  std::uint32_t textSize;
  std::uint32_t start;      // where the value stands in the file: its first byte
  std::uint32_t size : 29;  // items of this one, itself and all it holds
  std::uint32_t kindBits : 2;
  std::uint32_t isString : 1;  // the value is a string (a number's text is not)
};

// Keys of at most this many bytes stand in their member itself, so that
// comparing one reads no other memory; longer ones stand after the node's
// overlays.
constexpr std::uint32_t kInlineKeyBytes = 8;

// A member of a node: a word, or "" for the default.
struct NodeMember {
  std::uint32_t tag;  // memberTag(hashKey(key), key.size())
  TreeValue value;
  // The key's bytes when it is short, else where its bytes stand in the
  // tree's cells and its size, as two 32-bit numbers.
  char key[kInlineKeyBytes];
};

// What a member and its hash slot hold of a key: the low bits of its hash,
// and its size up to kInlineKeyBytes + 1 (for all longer keys) in the top
// bits, so that keys of another size are told apart without reading them.
inline std::uint32_t memberTag(std::uint64_t hash, std::size_t size) {
  const std::uint32_t sizeClass =
      static_cast<std::uint32_t>(size > kInlineKeyBytes ? kInlineKeyBytes + 1 : size);
  return (static_cast<std::uint32_t>(hash) & 0x0fffffffu) | sizeClass << 28;
}

// The size class of member's key, as memberTag holds it.
inline std::uint32_t keySizeClass(const NodeMember& member) { return member.tag >> 28; }

// Whether the key of member stands in the member itself.
inline bool keyInMember(const NodeMember& member) {
  return keySizeClass(member) <= kInlineKeyBytes;
}

// An overlay of a node, whose members join the node's while it is active.
// Its condition, parsed once, is kept as places in the tree's cells.
struct NodeOverlay {
  std::uint32_t node;       // the overlay's own node
  std::uint32_t condition;  // where its text's bytes stand in the tree's cells
  std::uint32_t conditionSize;
  std::uint32_t nameSize : 29;     // when split: the bytes of the name
  std::uint32_t hasCondition : 1;  // "*if*" is there and is neither an array nor an object
  std::uint32_t split : 1;         // as Condition says
  std::uint32_t substituted : 1;
};

// A node's members and its overlays stand in the cells after it, in
// document order, each in one cell, the members first.
struct TreeNode {
  std::uint32_t members;  // the cell of its first member
  std::uint32_t memberCount;
  std::uint32_t overlays;  // the cell of its first overlay
  std::uint32_t overlayCount;
  std::uint32_t slots;  // the first of its hash table in the tree's slots
  // A power of two, or 0 for a node read in order, or kSortedSlots and the
  // member count for a node searched in a sorted list of its members.
  std::uint32_t slotCount;
  std::uint32_t start;      // where the object stands in the file
  TreeValue fallback;       // the default, the member under "", or none
};

// A slot of a node's hash table: a member and its tag, so that a search
// reads a member only when the tags agree.
struct MemberSlot {
  std::uint32_t tag;
  std::uint32_t member;  // its number + 1, or 0 for an empty slot
};

// A node's slots hold its members sorted by key (game/hash_key.h: a node
// whose keys would not stay within kMaxProbes slots of home).
constexpr std::uint32_t kSortedSlots = 0x80000000u;

// Nodes with at least this many members get a hash table.
constexpr std::uint32_t kHashedMembers = 16;

// 16 bytes of the tree's cells, where the whole tree stands: a node takes
// two cells, a member, an overlay or an action item one, and the bytes of
// long keys, conditions and texts as many as they fill.
struct alignas(16) TreeCell {
  unsigned char bytes[16];
};
static_assert(sizeof(TreeNode) == 2 * sizeof(TreeCell), "a node fills two cells");
static_assert(sizeof(NodeMember) == sizeof(TreeCell), "a member fills a cell");
static_assert(sizeof(NodeOverlay) == sizeof(TreeCell), "an overlay fills a cell");
static_assert(sizeof(ActionItem) == sizeof(TreeCell), "an item fills a cell");

class CommandTree;
class Document;

// An action item where an observer is told of it.
class ActionRef {
 public:
  ActionRef(const CommandTree& tree, std::uint32_t index) : tree_(&tree), index_(index) {}
  const ActionItem& item() const;
  std::uint32_t index() const { return index_; }
  // Its text (kText items).
  std::string_view text() const;
  // The document's value when the tree keeps links to it, else null.
  const Json::Value* source() const;

 private:
  const CommandTree* tree_;
  std::uint32_t index_;
};

// An overlay where an observer is told of it.
class OverlayRef {
 public:
  OverlayRef(const CommandTree& tree, std::uint32_t index) : tree_(&tree), index_(index) {}
  std::uint32_t index() const { return index_; }
  // The overlay object of the document when the tree keeps links, else null.
  const Json::Value* source() const;

 private:
  const CommandTree* tree_;
  std::uint32_t index_;
};

class CommandTree {
 public:
  // Whether the tree keeps a link from each of its values to the document's.
  enum class Links { kDrop, kKeep };

  // The tree of no game: null as the command tree, "start" and "end".
  CommandTree();
  // The command tree root (the document's "game", of any kind), with links
  // kept; "start" and "end" missing.
  explicit CommandTree(const Json::Value& root);
  // The whole game of a loaded document (an object, or null).
  static CommandTree ofDocument(const Json::Value& document, Links links);
  // The same of the one document, with no links.
  static CommandTree ofDocument(const Document& document);

  CommandTree(CommandTree&&) = default;
  CommandTree& operator=(CommandTree&&) = default;
  CommandTree(const CommandTree&) = delete;
  CommandTree& operator=(const CommandTree&) = delete;

  TreeValue root() const { return root_; }
  // The "start" and "end" actions; a missing one is a null text.
  std::uint32_t start() const { return start_; }
  std::uint32_t end() const { return end_; }

  // A node, a member, an overlay or an action item by the cell where it
  // stands.
  const TreeNode& node(std::uint32_t index) const { return cell<TreeNode>(index); }
  const NodeMember& member(std::uint32_t index) const { return cell<NodeMember>(index); }
  const NodeOverlay& overlay(std::uint32_t index) const { return cell<NodeOverlay>(index); }
  const ActionItem& item(std::uint32_t index) const { return cell<ActionItem>(index); }

  std::string_view keyOf(const NodeMember& member) const;
  std::string_view textOf(const ActionItem& item) const {
    return std::string_view(cellBytes() + item.text, item.textSize);
  }
  // The condition of overlay as parseCondition reads its text.
  Condition conditionOf(const NodeOverlay& overlay) const;

  // The member of node under key, whose hash is hashKey(key), or null. A
  // missing, null or reserved key has none. It reads at most kMaxProbes
  // slots, or about log2 of the members in a sorted node, or the members of
  // a node of fewer than kHashedMembers: bounded whatever the keys.
  const NodeMember* find(const TreeNode& node, std::string_view key, std::uint64_t hash) const;

  // Asks the processor for the memory that a search of the node at index
  // reads first, all at once, so that its misses overlap. Only a hint.
  void prefetchNode(std::uint32_t index) const {
    const char* at = reinterpret_cast<const char*>(cells_.data() + index);
    for (std::uint32_t offset = 0; offset < kNodePrefetchBytes; offset += 64) {
      __builtin_prefetch(at + offset);
    }
  }
  // The same for the slot of node's hash table, if it has one, where find
  // starts for a key of that hash.
  void prefetchSlot(const TreeNode& node, std::uint64_t hash) const {
    if (node.slotCount != 0 && (node.slotCount & kSortedSlots) == 0) {
      __builtin_prefetch(slots_.data() + node.slots + (hash & (node.slotCount - 1)));
    }
  }
  // The same for the action at index, whose texts follow its items.
  void prefetchItem(std::uint32_t index) const {
    const char* at = reinterpret_cast<const char*>(cells_.data() + index);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
  }

  // The document's value of a tree value, an action item or an overlay
  // when the tree keeps links, else null.
  const Json::Value* source(TreeValue value) const;
  const Json::Value* itemSource(std::uint32_t index) const { return cellSource(index); }
  const Json::Value* overlaySource(std::uint32_t index) const { return cellSource(index); }

  // Forgets the links to the document, which may then go.
  void dropLinks();

  // The tree's numbers, hash slots and the bytes of its cells, so that
  // tests can compare two trees whole.
  std::string dump() const;

  // Bytes the tree's values take, for measuring: room reserved beyond them
  // is never written, and never brought into memory.
  std::size_t memoryBytes() const;

 private:
  template <typename View>
  class Compiler;
  // Compiles the values of document named root, start and end; a null one
  // is missing.
  template <typename View>
  CommandTree(const View& document, typename View::Ref root,
              typename View::Ref start, typename View::Ref end, Links links);
  // The whole game of the document's object (of any kind).
  template <typename View>
  static CommandTree ofRoot(const View& document, typename View::Ref object,
                            Links links);

  // A small node with its members, overlays and their nodes and actions
  // fills about this many bytes.
  static constexpr std::uint32_t kNodePrefetchBytes = 512;

  template <typename Record>
  const Record& cell(std::uint32_t index) const {
    return *std::launder(reinterpret_cast<const Record*>(cells_.data() + index));
  }
  const char* cellBytes() const { return reinterpret_cast<const char*>(cells_.data()); }
  const Json::Value* cellSource(std::uint32_t index) const;
  // find in the sorted slots of a node.
  const NodeMember* findSorted(const MemberSlot* slots, std::uint32_t slotCount,
                               std::string_view key) const;

  std::vector<TreeCell> cells_;
  std::vector<MemberSlot> slots_;
  TreeValue root_ = TreeValue::none();
  std::uint32_t start_ = 0;
  std::uint32_t end_ = 0;
  // With Links::kKeep: the document's value of each node, overlay and item
  // by its cell, null for the other cells.
  std::vector<const Json::Value*> cellSources_;
};

inline const ActionItem& ActionRef::item() const { return tree_->item(index_); }
inline std::string_view ActionRef::text() const { return tree_->textOf(item()); }
inline const Json::Value* ActionRef::source() const { return tree_->itemSource(index_); }
inline const Json::Value* OverlayRef::source() const { return tree_->overlaySource(index_); }

}  // namespace thicket

#endif  // GAME_COMMAND_TREE_H_
