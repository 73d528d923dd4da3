#include "game/command_tree.h"

#include <cstring>
#include <initializer_list>
#include <utility>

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
// their values, so that a node's members stand side by side.
class CommandTree::Compiler {
 public:
  Compiler(CommandTree& tree, bool links) : tree_(tree), links_(links) {}

  // Reserves room for the values under roots, counted over: what is never
  // written is never brought into memory, while growing would copy each
  // array and hold it twice for a moment.
  void reserve(std::initializer_list<const Json::Value*> roots) {
    std::size_t objects = 0;
    std::size_t members = 0;
    std::size_t slots = 0;
    std::size_t values = 0;
    std::size_t bytes = 0;
    std::vector<const Json::Value*> pending(roots);
    while (!pending.empty()) {
      const Json::Value& value = *pending.back();
      pending.pop_back();
      ++values;
      const char* begin = nullptr;
      const char* end = nullptr;
      if (value.isObject()) {
        ++objects;
        members += value.size();
        if (value.size() >= kHashedMembers) {
          std::size_t size = 2;
          while (size < 2 * static_cast<std::size_t>(value.size())) size *= 2;
          slots += size;
        }
        for (auto it = value.begin(); it != value.end(); ++it) {
          bytes += memberKey(it).size();
          pending.push_back(&*it);
        }
      } else if (value.isArray()) {
        for (const Json::Value& element : value) pending.push_back(&element);
      } else if (value.getString(&begin, &end)) {
        bytes += static_cast<std::size_t>(end - begin);
      } else if (!value.isNull()) {
        bytes += value.asString().size();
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

  TreeValue value(const Json::Value& value) {
    return value.isObject() ? TreeValue::node(node(value)) : TreeValue::action(action(value));
  }

  std::uint32_t action(const Json::Value& value) {
    const std::uint32_t first = count(tree_.items_);
    item(value);
    if (!value.isArray()) return first;
    // Arrays inside arrays are walked with a stack: a game may nest them as
    // deep as its file allows.
    struct Level {
      std::uint32_t item;
      Json::Value::const_iterator next;
      Json::Value::const_iterator end;
    };
    std::vector<Level> levels{{first, value.begin(), value.end()}};
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.next == level.end) {
        tree_.items_[level.item].size = count(tree_.items_) - level.item;
        levels.pop_back();
        continue;
      }
      const Json::Value& element = *level.next;
      ++level.next;
      const std::uint32_t at = count(tree_.items_);
      item(element);
      if (element.isArray()) levels.push_back({at, element.begin(), element.end()});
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

  // A member under key, its value still to come.
  NodeMember member(std::string_view key) {
    NodeMember made{};
    made.tag = memberTag(hashKey(key), key.size());
    made.value = TreeValue::none();
    if (key.size() <= kInlineKeyBytes) {
      key.copy(made.key, key.size());
    } else {
      const std::uint32_t place[2] = {store(key), static_cast<std::uint32_t>(key.size())};
      std::memcpy(made.key, place, sizeof place);
    }
    return made;
  }

  void item(const Json::Value& value) {
    ActionItem item{};
    item.size = 1;
    item.isString = value.isString() ? 1 : 0;
    item.start = static_cast<std::uint32_t>(value.getOffsetStart());
    if (value.isArray()) {
      item.kindBits = static_cast<std::uint32_t>(ActionItem::Kind::kArray);
    } else if (value.isObject()) {
      item.kindBits = static_cast<std::uint32_t>(ActionItem::Kind::kObject);
    } else {
      // Numbers and booleans run as the JSON library's text of them, null
      // as the empty text.
      item.kindBits = static_cast<std::uint32_t>(ActionItem::Kind::kText);
      const char* begin = nullptr;
      const char* end = nullptr;
      if (value.getString(&begin, &end)) {
        item.text = store(std::string_view(begin, static_cast<std::size_t>(end - begin)));
      } else {
        item.text = store(value.asString());
      }
      item.textSize = count(tree_.arena_) - item.text;
    }
    tree_.items_.push_back(item);
    if (links_) tree_.itemSources_.push_back(&value);
  }

  std::uint32_t node(const Json::Value& object) {
    const std::uint32_t index = count(tree_.nodes_);
    tree_.nodes_.push_back(TreeNode{});
    if (links_) tree_.nodeSources_.push_back(&object);

    // The overlays and the members that matching can read (no null one, no
    // reserved key) of this node first, side by side; then what they hold.
    // The values to compile wait on stacks shared by every level.
    const std::size_t waitingOverlays = overlayValues_.size();
    const std::size_t waitingMembers = memberValues_.size();
    const std::uint32_t firstOverlay = count(tree_.overlays_);
    const std::uint32_t firstMember = count(tree_.members_);
    const Json::Value* status = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (it->isNull()) continue;
      const std::string_view key = memberKey(it);
      if (key == kStatusKey) status = &*it;
      if (isReservedKey(key)) continue;
      tree_.members_.push_back(member(key));
      memberValues_.push_back(&*it);
    }
    if (status != nullptr) {
      forEachOverlay(*status, [&](const Json::Value& overlay, Json::ArrayIndex) {
        std::string text;
        Condition condition;
        NodeOverlay entry{};
        entry.hasCondition = readCondition(overlay, &text, &condition);
        entry.condition = store(condition.text);
        entry.conditionSize = static_cast<std::uint32_t>(condition.text.size());
        entry.nameSize = static_cast<std::uint32_t>(condition.name.size());
        entry.split = condition.split;
        entry.substituted = condition.substituted;
        tree_.overlays_.push_back(entry);
        if (links_) tree_.overlaySources_.push_back(&overlay);
        overlayValues_.push_back(&overlay);
      });
    }
    const std::uint32_t overlayCount = count(tree_.overlays_) - firstOverlay;
    const std::uint32_t memberCount = count(tree_.members_) - firstMember;
    for (std::uint32_t i = 0; i < overlayCount; ++i) {
      const std::uint32_t made = node(*overlayValues_[waitingOverlays + i]);
      tree_.overlays_[firstOverlay + i].node = made;
    }
    for (std::uint32_t i = 0; i < memberCount; ++i) {
      const TreeValue made = value(*memberValues_[waitingMembers + i]);
      tree_.members_[firstMember + i].value = made;
    }
    overlayValues_.resize(waitingOverlays);
    memberValues_.resize(waitingMembers);

    TreeNode made{};
    made.members = firstMember;
    made.memberCount = memberCount;
    made.overlays = firstOverlay;
    made.overlayCount = overlayCount;
    made.start = static_cast<std::uint32_t>(object.getOffsetStart());
    made.fallback = TreeValue::none();
    // "" is the least key: the default comes first when there is one.
    if (memberCount != 0 && tree_.keyOf(tree_.members_[firstMember]).empty()) {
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
      std::uint32_t at = tree_.members_[m].tag & (size - 1);
      while (slots[at].member != 0) at = (at + 1) & (size - 1);
      slots[at] = MemberSlot{tree_.members_[m].tag, m + 1};
    }
  }

  CommandTree& tree_;
  const bool links_;
  std::vector<const Json::Value*> overlayValues_;  // overlays waiting to be compiled
  std::vector<const Json::Value*> memberValues_;   // member values waiting
};

CommandTree::CommandTree(const Json::Value& root, const Json::Value* start,
                         const Json::Value* end, Links links) {
  static const Json::Value kMissing;
  if (start == nullptr) start = &kMissing;
  if (end == nullptr) end = &kMissing;
  Compiler compiler(*this, links == Links::kKeep);
  compiler.reserve({start, end, &root});
  start_ = compiler.action(*start);
  end_ = compiler.action(*end);
  root_ = compiler.value(root);
}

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

CommandTree CommandTree::ofDocument(const Json::Value& document, Links links) {
  const auto member = [&document](const char* key) -> const Json::Value* {
    return document.isObject() ? document.find(key, key + std::char_traits<char>::length(key))
                               : nullptr;
  };
  static const Json::Value kMissing;
  const Json::Value* game = member("game");
  return CommandTree(game != nullptr ? *game : kMissing, member("start"), member("end"), links);
}

std::string_view CommandTree::keyOf(const NodeMember& member) const {
  const std::uint32_t sizeClass = member.tag >> 28;
  if (sizeClass <= kInlineKeyBytes) return std::string_view(member.key, sizeClass);
  std::uint32_t place[2];
  std::memcpy(place, member.key, sizeof place);
  return std::string_view(arena_.data() + place[0], place[1]);
}

const NodeMember* CommandTree::find(const TreeNode& node, std::string_view key,
                                    std::uint64_t hash) const {
  const std::uint32_t tag = memberTag(hash, key.size());
  if (node.slotCount != 0) {
    const std::uint32_t mask = node.slotCount - 1;
    const MemberSlot* slots = slots_.data() + node.slots;
    for (std::uint32_t at = tag & mask;; at = (at + 1) & mask) {
      if (slots[at].member == 0) return nullptr;
      if (slots[at].tag != tag) continue;
      const NodeMember& member = members_[slots[at].member - 1];
      if (keyOf(member) == key) return &member;
    }
  }
  // The tags first: a key's bytes are read only when its tag matches.
  const NodeMember* member = members_.data() + node.members;
  for (const NodeMember* end = member + node.memberCount; member != end; ++member) {
    if (member->tag == tag && keyOf(*member) == key) return member;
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
