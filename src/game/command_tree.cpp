#include "game/command_tree.h"

#include <initializer_list>
#include <type_traits>
#include <utility>

#include "game/plain_json.h"
#include "game/tree_shape.h"

std::uint64_t hashKey(std::string_view key) {
  // FNV-1a, then a final mix so that the low bits spread.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash ^ (hash >> 29);
}

// Makes the tree in one walk of the document: each node's members, then
// their values, so that a node's members stand side by side. Document is a
// view of the document as JsonView (game/tree_shape.h).
template <typename Document>
class CommandTree::Compiler {
 public:
  using Ref = typename Document::Ref;

  Compiler(CommandTree& tree, const Document& document, bool links)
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
    tree_.arena_.reserve(bytes);
    tree_.nodes_.reserve(objects);
    tree_.members_.reserve(members);
    tree_.overlays_.reserve(objects);
    tree_.slots_.reserve(slots);
    tree_.items_.reserve(values);
    if (links_) {
      tree_.nodeSources_.reserve(objects);
      tree_.overlaySources_.reserve(objects);
      tree_.itemSources_.reserve(values);
    }
  }

  TreeValue value(Ref value) {
    return document_.isObject(value) ? TreeValue::node(node(value))
                                     : TreeValue::action(action(value));
  }

  std::uint32_t action(Ref value) {
    const std::uint32_t first = count(tree_.items_);
    item(value);
    if (!document_.isArray(value)) return first;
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
        tree_.items_[level.item].size = count(tree_.items_) - level.item;
        levels.pop_back();
        continue;
      }
      const Ref element = *level.next;
      ++level.next;
      const std::uint32_t at = count(tree_.items_);
      item(element);
      if (document_.isArray(element)) {
        const auto inner = document_.elements(element);
        levels.push_back(Level{at, inner.begin(), inner.end()});
      }
    }
    return first;
  }

 private:
  template <typename T>
  static std::uint32_t count(const std::vector<T>& list) {
    return static_cast<std::uint32_t>(list.size());
  }

  std::uint32_t store(std::string_view text) {
    const std::uint32_t at = count(tree_.arena_);
    tree_.arena_.insert(tree_.arena_.end(), text.begin(), text.end());
    return at;
  }

  // Keeps the link to the document's value where the tree keeps links.
  void link(std::vector<const Json::Value*>& sources, Ref value) {
    if constexpr (std::is_same_v<Ref, const Json::Value*>) {
      if (links_) sources.push_back(value);
    }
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
      item.text = store(document_.text(value, &buffer_));
      item.textSize = count(tree_.arena_) - item.text;
    }
    tree_.items_.push_back(item);
    link(tree_.itemSources_, value);
  }

  std::uint32_t node(Ref object) {
    const std::uint32_t index = count(tree_.nodes_);
    tree_.nodes_.push_back(TreeNode{});
    link(tree_.nodeSources_, object);

    // The overlays and the members that matching can read (no null one, no
    // reserved key) of this node first, side by side; then what they hold.
    // The values to compile wait on stacks shared by every level.
    const std::size_t waitingOverlays = overlayValues_.size();
    const std::size_t waitingMembers = memberValues_.size();
    const std::uint32_t firstOverlay = count(tree_.overlays_);
    const std::uint32_t firstMember = count(tree_.members_);
    Ref status = nullptr;
    for (const auto member : document_.members(object)) {
      if (document_.isNull(member.value)) continue;
      if (member.key == kStatusKey) status = member.value;
      if (isReservedKey(member.key)) continue;
      tree_.members_.push_back(NodeMember{store(member.key),
                                          static_cast<std::uint32_t>(member.key.size()),
                                          static_cast<std::uint32_t>(hashKey(member.key)),
                                          TreeValue::none()});
      memberValues_.push_back(member.value);
    }
    if (status != nullptr) {
      forEachOverlay(document_, status, [&](Ref overlay, Json::ArrayIndex) {
        std::string text;
        Condition condition;
        NodeOverlay entry{};
        entry.hasCondition = readCondition(document_, overlay, &text, &condition);
        entry.condition = store(condition.text);
        entry.conditionSize = static_cast<std::uint32_t>(condition.text.size());
        entry.nameSize = static_cast<std::uint32_t>(condition.name.size());
        entry.split = condition.split;
        entry.substituted = condition.substituted;
        tree_.overlays_.push_back(entry);
        link(tree_.overlaySources_, overlay);
        overlayValues_.push_back(overlay);
      });
    }
    const std::uint32_t overlayCount = count(tree_.overlays_) - firstOverlay;
    const std::uint32_t memberCount = count(tree_.members_) - firstMember;
    for (std::uint32_t i = 0; i < overlayCount; ++i) {
      const std::uint32_t made = node(overlayValues_[waitingOverlays + i]);
      tree_.overlays_[firstOverlay + i].node = made;
    }
    for (std::uint32_t i = 0; i < memberCount; ++i) {
      const TreeValue made = value(memberValues_[waitingMembers + i]);
      tree_.members_[firstMember + i].value = made;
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
    if (memberCount != 0 && tree_.members_[firstMember].keySize == 0) {
      made.fallback = tree_.members_[firstMember].value;
    }
    if (made.memberCount >= kHashedMembers) table(made);
    tree_.nodes_[index] = made;
    return index;
  }

  // A hash table of node's members, at most half full so that a search for a
  // missing key ends soon.
  void table(TreeNode& node) {
    std::uint32_t size = 2;
    while (size < 2 * node.memberCount) size *= 2;
    node.slots = count(tree_.slots_);
    node.slotCount = size;
    tree_.slots_.resize(tree_.slots_.size() + size, MemberSlot{0, 0});
    MemberSlot* slots = tree_.slots_.data() + node.slots;
    for (std::uint32_t m = node.members; m < node.members + node.memberCount; ++m) {
      std::uint32_t at = tree_.members_[m].hash & (size - 1);
      while (slots[at].member != 0) at = (at + 1) & (size - 1);
      slots[at] = MemberSlot{tree_.members_[m].hash, m + 1};
    }
  }

  CommandTree& tree_;
  const Document& document_;
  const bool links_;
  std::string buffer_;             // the text of the value being compiled
  std::vector<Ref> overlayValues_;  // overlays waiting to be compiled
  std::vector<Ref> memberValues_;   // member values waiting
};

template <typename Document>
CommandTree::CommandTree(const Document& document, typename Document::Ref root,
                         typename Document::Ref start, typename Document::Ref end, Links links) {
  if (root == nullptr) root = document.missing();
  if (start == nullptr) start = document.missing();
  if (end == nullptr) end = document.missing();
  Compiler<Document> compiler(*this, document, links == Links::kKeep);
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
  condition.text = std::string_view(arena_.data() + overlay.condition, overlay.conditionSize);
  condition.split = overlay.split;
  condition.substituted = overlay.substituted;
  if (overlay.split) {
    condition.name = condition.text.substr(0, overlay.nameSize);
    condition.value = condition.text.substr(overlay.nameSize + 1);
  }
  return condition;
}

template <typename Document>
CommandTree CommandTree::ofRoot(const Document& document, typename Document::Ref object,
                                Links links) {
  const auto member = [&](std::string_view key) -> typename Document::Ref {
    return document.isObject(object) ? document.find(object, key) : nullptr;
  };
  return CommandTree(document, member("game"), member("start"), member("end"), links);
}

CommandTree CommandTree::ofDocument(const Json::Value& document, Links links) {
  return ofRoot(JsonView(), &document, links);
}

CommandTree CommandTree::ofDocument(const PlainDocument& document) {
  return ofRoot(document, document.root(), Links::kDrop);
}

const NodeMember* CommandTree::find(const TreeNode& node, std::string_view key,
                                    std::uint64_t hash) const {
  const std::uint32_t low = static_cast<std::uint32_t>(hash);
  if (node.slotCount != 0) {
    const std::uint32_t mask = node.slotCount - 1;
    const MemberSlot* slots = slots_.data() + node.slots;
    for (std::uint32_t at = low & mask;; at = (at + 1) & mask) {
      if (slots[at].member == 0) return nullptr;
      if (slots[at].hash != low) continue;
      const NodeMember& member = members_[slots[at].member - 1];
      if (keyOf(member) == key) return &member;
    }
  }
  // The hashes first: a key's bytes are read only when its hash matches.
  const NodeMember* member = members_.data() + node.members;
  for (const NodeMember* end = member + node.memberCount; member != end; ++member) {
    if (member->hash == low && keyOf(*member) == key) return member;
  }
  return nullptr;
}

const Json::Value* CommandTree::source(TreeValue value) const {
  if (value.isNone()) return nullptr;
  return value.isNode() ? (nodeSources_.empty() ? nullptr : nodeSources_[value.index()])
                        : itemSource(value.index());
}

const Json::Value* CommandTree::itemSource(std::uint32_t index) const {
  return itemSources_.empty() ? nullptr : itemSources_[index];
}

const Json::Value* CommandTree::overlaySource(std::uint32_t index) const {
  return overlaySources_.empty() ? nullptr : overlaySources_[index];
}

void CommandTree::dropLinks() {
  std::vector<const Json::Value*>().swap(nodeSources_);
  std::vector<const Json::Value*>().swap(overlaySources_);
  std::vector<const Json::Value*>().swap(itemSources_);
}

std::size_t CommandTree::memoryBytes() const {
  return arena_.size() + nodes_.size() * sizeof(TreeNode) +
         members_.size() * sizeof(NodeMember) + overlays_.size() * sizeof(NodeOverlay) +
         slots_.size() * sizeof(MemberSlot) + items_.size() * sizeof(ActionItem) +
         (nodeSources_.size() + overlaySources_.size() + itemSources_.size()) *
             sizeof(const Json::Value*);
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
  line('t', {bits(root_), start_, end_, nodeSources_.size(), overlaySources_.size(),
             itemSources_.size()});
  for (const TreeNode& n : nodes_) {
    line('n', {n.members, n.memberCount, n.overlays, n.overlayCount, n.slots, n.slotCount,
               n.start, bits(n.fallback)});
  }
  for (const NodeMember& m : members_) line('m', {m.key, m.keySize, m.hash, bits(m.value)});
  for (const NodeOverlay& o : overlays_) {
    line('o', {o.node, o.condition, o.conditionSize, o.nameSize, o.hasCondition, o.split,
               o.substituted});
  }
  for (const MemberSlot& s : slots_) line('s', {s.hash, s.member});
  for (const ActionItem& i : items_) {
    line('i', {i.text, i.textSize, i.start, i.size, i.kindBits, i.isString});
  }
  line('a', {arena_.size()});
  out.append(arena_.begin(), arena_.end());
  return out;
}
