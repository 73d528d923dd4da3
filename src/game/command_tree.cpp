#include "game/command_tree.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "game/document.h"
#include "game/tree_shape.h"

namespace thicket {

// Makes the tree in one walk of the document: each node's members, then
// their values, so that a node's members stand side by side. A node's cells
// are written whole before the values under it: the node, its members, its
// overlays, then the bytes of its long keys and conditions, gathered while
// its members and overlays are read. An action's items are followed the same
// way by the bytes of their texts. View reads the document as JsonView
// (game/tree_shape.h) does.
template <typename View>
class CommandTree::Compiler {
 public:
  using Ref = typename View::Ref;

  Compiler(CommandTree& tree, const View& document, bool links)
      : tree_(tree), document_(document), links_(links) {}

  // Reserves room for the values under roots, counted over: what is never
  // written is never brought into memory, while growing would copy each
  // array and hold it twice for a moment.
  void reserve(std::initializer_list<Ref> roots) {
    std::size_t objects = 0;
    std::size_t members = 0;
    std::size_t slots = 0;
    std::size_t values = 0;
    std::size_t bytes = 0;
    std::vector<Ref> pending(roots);
    std::string buffer;
    while (!pending.empty()) {
      const Ref value = pending.back();
      pending.pop_back();
      ++values;
      if (document_.isObject(value)) {
        ++objects;
        const std::size_t size = document_.size(value);
        members += size;
        if (size >= kHashedMembers) {
          std::size_t slotCount = 2;
          while (slotCount < 2 * size) slotCount *= 2;
          slots += slotCount;
        }
        for (const auto member : document_.members(value)) {
          bytes += member.key.size();
          pending.push_back(member.value);
        }
      } else if (document_.isArray(value)) {
        for (const Ref element : document_.elements(value)) pending.push_back(element);
      } else {
        bytes += document_.text(value, &buffer).size();
      }
    }
    // A node takes two cells, each overlay (an object too) one, a member
    // or an item one, and the bytes that each node or action holds at most
    // one more than they fill.
    const std::size_t cells = 4 * objects + members + 2 * values + bytes / sizeof(TreeCell);
    tree_.cells_.reserve(cells);
    tree_.slots_.reserve(slots);
    if (links_) tree_.cellSources_.reserve(cells);
  }

  TreeValue value(Ref value) {
    return document_.isObject(value) ? TreeValue::node(node(value))
                                     : TreeValue::action(action(value));
  }

  std::uint32_t action(Ref value) {
    const std::uint32_t first = count(tree_.cells_);
    item(value);
    if (!document_.isArray(value)) return placeTexts(first);
    // Arrays inside arrays are walked with a stack: a game may nest them as
    // deep as its file allows.
    using Elements = decltype(document_.elements(value).begin());
    struct Level {
      std::uint32_t item;
      Elements next;
      Elements end;
    };
    std::vector<Level> levels;
    const auto elements = document_.elements(value);
    levels.push_back(Level{first, elements.begin(), elements.end()});
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.next == level.end) {
        cell<ActionItem>(level.item).size = count(tree_.cells_) - level.item;
        levels.pop_back();
        continue;
      }
      const Ref element = *level.next;
      ++level.next;
      const std::uint32_t at = count(tree_.cells_);
      item(element);
      if (document_.isArray(element)) {
        const auto inner = document_.elements(element);
        levels.push_back(Level{at, inner.begin(), inner.end()});
      }
    }
    return placeTexts(first);
  }

 private:
  template <typename T>
  static std::uint32_t count(const std::vector<T>& list) {
    return static_cast<std::uint32_t>(list.size());
  }

  // Keeps text in pending_ until the cells it belongs to are written;
  // returns where it stands there.
  std::uint32_t hold(std::string_view text) {
    const std::uint32_t at = count(pending_);
    pending_.insert(pending_.end(), text.begin(), text.end());
    return at;
  }

  // Writes record into the cells after the last; returns its first cell.
  template <typename Record>
  std::uint32_t append(const Record& record) {
    const std::uint32_t at = count(tree_.cells_);
    tree_.cells_.resize(tree_.cells_.size() + sizeof(Record) / sizeof(TreeCell));
    new (tree_.cells_.data() + at) Record(record);
    return at;
  }

  template <typename Record>
  Record& cell(std::uint32_t index) {
    return *std::launder(reinterpret_cast<Record*>(tree_.cells_.data() + index));
  }

  // Keeps the link to the document's value of cell where the tree keeps
  // links: only a JsonCpp document has values to link to.
  void link(std::uint32_t cell, Ref value) {
    if constexpr (std::is_same_v<Ref, const Json::Value*>) {
      if (!links_) return;
      tree_.cellSources_.resize(tree_.cells_.size(), nullptr);
      tree_.cellSources_[cell] = value;
    }
  }

  // A member under key, its value still to come. A long key's bytes wait in
  // pending_, and its place is counted from there.
  NodeMember member(std::string_view key) {
    NodeMember made{};
    made.tag = memberTag(hashKey(key), key.size());
    made.value = TreeValue::none();
    if (key.size() <= kInlineKeyBytes) {
      key.copy(made.key, key.size());
    } else {
      const std::uint32_t place[2] = {hold(key), static_cast<std::uint32_t>(key.size())};
      std::memcpy(made.key, place, sizeof place);
    }
    return made;
  }

  // Writes the bytes held in pending_ into the cells after the last;
  // returns where they begin in the cells' bytes.
  std::uint32_t placePending() {
    const std::uint32_t at = count(tree_.cells_);
    if (!pending_.empty()) {
      tree_.cells_.resize(at + (pending_.size() + sizeof(TreeCell) - 1) / sizeof(TreeCell));
      std::memcpy(tree_.cells_.data() + at, pending_.data(), pending_.size());
      pending_.clear();
    }
    return at * static_cast<std::uint32_t>(sizeof(TreeCell));
  }

  // Writes the texts of the items from first on after them; returns first.
  std::uint32_t placeTexts(std::uint32_t first) {
    const std::uint32_t end = count(tree_.cells_);
    const std::uint32_t base = placePending();
    for (std::uint32_t i = first; i < end; ++i) {
      ActionItem& item = cell<ActionItem>(i);
      if (item.kind() == ActionItem::Kind::kText) item.text += base;
    }
    return first;
  }

  // Writes the long keys and the conditions of the members and overlays in
  // cells [first, end), overlays from firstOverlay on, after them.
  void placeKeys(std::uint32_t first, std::uint32_t firstOverlay, std::uint32_t end) {
    const std::uint32_t base = placePending();
    for (std::uint32_t m = first; m < firstOverlay; ++m) {
      NodeMember& member = cell<NodeMember>(m);
      if (keyInMember(member)) continue;
      std::uint32_t place[2];
      std::memcpy(place, member.key, sizeof place);
      place[0] += base;
      std::memcpy(member.key, place, sizeof place);
    }
    for (std::uint32_t o = firstOverlay; o < end; ++o) cell<NodeOverlay>(o).condition += base;
  }

  void item(Ref value) {
    ActionItem item{};
    item.size = 1;
    item.isString = document_.isString(value) ? 1 : 0;
    item.start = static_cast<std::uint32_t>(document_.start(value));
    if (document_.isArray(value)) {
      item.kindBits = static_cast<std::uint32_t>(ActionItem::Kind::kArray);
    } else if (document_.isObject(value)) {
      item.kindBits = static_cast<std::uint32_t>(ActionItem::Kind::kObject);
    } else {
      // Numbers and booleans run as the JSON library's text of them, null
      // as the empty text.
      item.kindBits = static_cast<std::uint32_t>(ActionItem::Kind::kText);
      item.text = hold(document_.text(value, &buffer_));
      item.textSize = count(pending_) - item.text;
    }
    link(append(item), value);
  }

  std::uint32_t node(Ref object) {
    const std::uint32_t index = append(TreeNode{});
    link(index, object);

    // The overlays and the members that matching can read (no null one, no
    // reserved key) of this node first, side by side; then what they hold.
    // The values to compile wait on stacks shared by every level.
    const std::size_t waitingOverlays = overlayValues_.size();
    const std::size_t waitingMembers = memberValues_.size();
    const std::uint32_t firstMember = count(tree_.cells_);
    Ref status = nullptr;
    for (const auto written : document_.members(object)) {
      if (document_.isNull(written.value)) continue;
      if (written.key == kStatusKey) status = written.value;
      if (isReservedKey(written.key)) continue;
      append(member(written.key));
      memberValues_.push_back(written.value);
    }
    const std::uint32_t firstOverlay = count(tree_.cells_);
    if (status != nullptr) {
      forEachOverlay(document_, status, [&](Ref overlay, Json::ArrayIndex) {
        std::string text;
        Condition condition;
        NodeOverlay entry{};
        entry.hasCondition = readCondition(document_, overlay, &text, &condition);
        entry.condition = hold(condition.text);
        entry.conditionSize = static_cast<std::uint32_t>(condition.text.size());
        entry.nameSize = static_cast<std::uint32_t>(condition.name.size());
        entry.split = condition.split;
        entry.substituted = condition.substituted;
        link(append(entry), overlay);
        overlayValues_.push_back(overlay);
      });
    }
    const std::uint32_t endOverlays = count(tree_.cells_);
    const std::uint32_t overlayCount = endOverlays - firstOverlay;
    const std::uint32_t memberCount = firstOverlay - firstMember;
    placeKeys(firstMember, firstOverlay, endOverlays);
    for (std::uint32_t i = 0; i < overlayCount; ++i) {
      const std::uint32_t made = node(overlayValues_[waitingOverlays + i]);
      cell<NodeOverlay>(firstOverlay + i).node = made;
    }
    for (std::uint32_t i = 0; i < memberCount; ++i) {
      const TreeValue made = value(memberValues_[waitingMembers + i]);
      cell<NodeMember>(firstMember + i).value = made;
    }
    overlayValues_.resize(waitingOverlays);
    memberValues_.resize(waitingMembers);

    TreeNode made{};
    made.members = firstMember;
    made.memberCount = memberCount;
    made.overlays = firstOverlay;
    made.overlayCount = overlayCount;
    made.start = static_cast<std::uint32_t>(document_.start(object));
    made.fallback = TreeValue::none();
    // "" is the least key: the default comes first when there is one.
    if (memberCount != 0 && tree_.keyOf(tree_.member(firstMember)).empty()) {
      made.fallback = tree_.member(firstMember).value;
    }
    if (made.memberCount >= kHashedMembers) table(made);
    cell<TreeNode>(index) = made;
    return index;
  }

  // A hash table of node's members, at most half full so that a search for a
  // missing key ends soon. Every member stands fewer than kMaxProbes slots
  // after its home slot, so that a search stops there: where one would not,
  // the table is made twice as large, at most kMaxGrowths times, and then
  // given up for the members sorted by key. With keys that the author cannot
  // aim (game/hash_key.h) that is as good as never; it bounds a search
  // whatever the keys, and building stays linear in the members unless they
  // collide.
  void table(TreeNode& node) {
    std::uint32_t size = 2;
    while (size < 2 * node.memberCount) size *= 2;
    node.slots = count(tree_.slots_);
    for (std::uint32_t growth = 0; growth <= kMaxGrowths; ++growth, size *= 2) {
      if (place(node, size)) {
        node.slotCount = size;
        return;
      }
    }
    tree_.slots_.resize(node.slots);
    for (std::uint32_t m = node.members; m < node.members + node.memberCount; ++m) {
      tree_.slots_.push_back(MemberSlot{tree_.member(m).tag, m + 1});
    }
    const auto sorted = tree_.slots_.begin() + node.slots;
    std::sort(sorted, tree_.slots_.end(), [this](const MemberSlot& a, const MemberSlot& b) {
      return tree_.keyOf(tree_.member(a.member - 1)) < tree_.keyOf(tree_.member(b.member - 1));
    });
    node.slotCount = kSortedSlots | node.memberCount;
  }

  // Puts node's members into a table of size slots after node.slots; false,
  // with the slots taken back, when one would stand kMaxProbes or more
  // slots after its home.
  bool place(const TreeNode& node, std::uint32_t size) {
    tree_.slots_.resize(node.slots + std::size_t{size}, MemberSlot{0, 0});
    MemberSlot* slots = tree_.slots_.data() + node.slots;
    for (std::uint32_t m = node.members; m < node.members + node.memberCount; ++m) {
      const std::uint32_t tag = tree_.member(m).tag;
      std::uint32_t at = tag & (size - 1);
      for (std::uint32_t probes = 1; slots[at].member != 0; ++probes) {
        if (probes == kMaxProbes) {
          tree_.slots_.resize(node.slots);
          return false;
        }
        at = (at + 1) & (size - 1);
      }
      slots[at] = MemberSlot{tag, m + 1};
    }
    return true;
  }

  CommandTree& tree_;
  const View& document_;
  const bool links_;
  std::string buffer_;              // the text of the value being compiled
  std::vector<Ref> overlayValues_;  // overlays waiting to be compiled
  std::vector<Ref> memberValues_;   // member values waiting
  // Bytes waiting for the cells after the node or action being written: its
  // long keys and conditions, or its texts.
  std::vector<char> pending_;
};

template <typename View>
CommandTree::CommandTree(const View& document, typename View::Ref root,
                         typename View::Ref start, typename View::Ref end, Links links) {
  if (root == nullptr) root = document.missing();
  if (start == nullptr) start = document.missing();
  if (end == nullptr) end = document.missing();
  Compiler<View> compiler(*this, document, links == Links::kKeep);
  compiler.reserve({start, end, root});
  start_ = compiler.action(start);
  end_ = compiler.action(end);
  root_ = compiler.value(root);
}

CommandTree::CommandTree() : CommandTree(JsonView(), nullptr, nullptr, nullptr, Links::kDrop) {}

CommandTree::CommandTree(const Json::Value& root)
    : CommandTree(JsonView(), &root, nullptr, nullptr, Links::kKeep) {}

Condition CommandTree::conditionOf(const NodeOverlay& overlay) const {
  Condition condition;
  condition.text = std::string_view(cellBytes() + overlay.condition, overlay.conditionSize);
  condition.split = overlay.split;
  condition.substituted = overlay.substituted;
  if (overlay.split) {
    condition.name = condition.text.substr(0, overlay.nameSize);
    condition.value = condition.text.substr(overlay.nameSize + 1);
  }
  return condition;
}

template <typename View>
CommandTree CommandTree::ofRoot(const View& document, typename View::Ref object,
                                Links links) {
  const auto member = [&](std::string_view key) -> typename View::Ref {
    return document.isObject(object) ? document.find(object, key) : nullptr;
  };
  return CommandTree(document, member("game"), member("start"), member("end"), links);
}

CommandTree CommandTree::ofDocument(const Json::Value& document, Links links) {
  return ofRoot(JsonView(), &document, links);
}

CommandTree CommandTree::ofDocument(const Document& document) {
  return ofRoot(document, document.root(), Links::kDrop);
}

std::string_view CommandTree::keyOf(const NodeMember& member) const {
  if (keyInMember(member)) return std::string_view(member.key, keySizeClass(member));
  std::uint32_t place[2];
  std::memcpy(place, member.key, sizeof place);
  return std::string_view(cellBytes() + place[0], place[1]);
}

const NodeMember* CommandTree::find(const TreeNode& node, std::string_view key,
                                    std::uint64_t hash) const {
  const std::uint32_t tag = memberTag(hash, key.size());
  if (node.slotCount != 0) {
    const MemberSlot* slots = slots_.data() + node.slots;
    if ((node.slotCount & kSortedSlots) != 0) return findSorted(slots, node.slotCount, key);
    const std::uint32_t mask = node.slotCount - 1;
    std::uint32_t at = tag & mask;
    for (std::uint32_t probes = 0; probes < kMaxProbes; ++probes, at = (at + 1) & mask) {
      if (slots[at].member == 0) return nullptr;
      if (slots[at].tag != tag) continue;
      const NodeMember& found = member(slots[at].member - 1);
      if (keyOf(found) == key) return &found;
    }
    return nullptr;
  }
  // The tags first: a key's bytes are read only when its tag matches.
  for (std::uint32_t m = node.members; m < node.members + node.memberCount; ++m) {
    const NodeMember& found = member(m);
    if (found.tag == tag && keyOf(found) == key) return &found;
  }
  return nullptr;
}

const NodeMember* CommandTree::findSorted(const MemberSlot* slots, std::uint32_t slotCount,
                                          std::string_view key) const {
  std::uint32_t low = 0;
  std::uint32_t high = slotCount & ~kSortedSlots;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const NodeMember& found = member(slots[middle].member - 1);
    const std::string_view at = keyOf(found);
    if (at == key) return &found;
    if (at < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

const Json::Value* CommandTree::source(TreeValue value) const {
  if (value.isNone()) return nullptr;
  return cellSource(value.index());
}

const Json::Value* CommandTree::cellSource(std::uint32_t index) const {
  return index < cellSources_.size() ? cellSources_[index] : nullptr;
}

void CommandTree::dropLinks() { std::vector<const Json::Value*>().swap(cellSources_); }

std::size_t CommandTree::memoryBytes() const {
  return cells_.size() * sizeof(TreeCell) + slots_.size() * sizeof(MemberSlot) +
         cellSources_.size() * sizeof(const Json::Value*);
}

std::string CommandTree::dump() const {
  std::string out;
  const auto line = [&out](char kind, std::initializer_list<std::uint64_t> fields) {
    out += kind;
    for (const std::uint64_t field : fields) out += " " + std::to_string(field);
    out += '\n';
  };
  const auto bits = [](TreeValue value) {
    return value.isNone() ? std::uint64_t{0xffffffff}
                          : (value.isNode() ? std::uint64_t{1} << 31 : 0) | value.index();
  };
  line('t', {bits(root_), start_, end_, cells_.size(), cellSources_.size()});
  for (const MemberSlot& s : slots_) line('s', {s.tag, s.member});
  out.append(cellBytes(), cells_.size() * sizeof(TreeCell));
  return out;
}

}  // namespace thicket
