#include "match/command_tree.h"

namespace {

constexpr char kStatusKey[] = "*status*";
constexpr char kIfKey[] = "*if*";

const Json::Value* member(const Json::Value& object, std::string_view key) {
  return object.find(key.data(), key.data() + key.size());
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

const IndexedMember* NodeIndex::find(std::string_view key, std::uint64_t hash) const {
  const std::size_t mask = members.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const IndexedMember& entry = members[slot];
    if (entry.value == nullptr) return nullptr;
    if (entry.hash == hash && entry.key == key) return &entry;
  }
}

const NodeIndex& CommandTree::indexOf(const Json::Value& node, const NodeIndex** slot) const {
  if (*slot != nullptr) return **slot;
  NodeIndex& index = indexes_.emplace_back();
  index.node = &node;

  std::size_t count = 0;
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (!it->isNull()) ++count;
  }
  // At most half full, so that a search for a missing key ends soon.
  std::size_t size = 2;
  while (size < 2 * count) size *= 2;
  index.members.resize(size);
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (it->isNull()) continue;
    const char* end = nullptr;
    const char* begin = it.memberName(&end);
    const std::string_view key(begin, static_cast<std::size_t>(end - begin));
    const std::uint64_t hash = hashKey(key);
    std::size_t at = hash & (size - 1);
    while (index.members[at].value != nullptr) at = (at + 1) & (size - 1);
    index.members[at] = IndexedMember{hash, key, &*it, nullptr};
  }

  const Json::Value* status = member(node, kStatusKey);
  const auto addOverlay = [&](const Json::Value& overlay) {
    if (!overlay.isObject()) return;
    IndexedOverlay& entry = index.overlays.emplace_back();
    entry.node = &overlay;
    const Json::Value* condition = member(overlay, kIfKey);
    if (condition == nullptr || condition->isArray() || condition->isObject()) return;
    entry.hasCondition = true;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (condition->getString(&begin, &end)) {
      entry.condition = parseCondition(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    } else {
      entry.condition = parseCondition(conditionTexts_.emplace_back(condition->asString()));
    }
  };
  if (status != nullptr) {
    if (status->isArray()) {
      for (const Json::Value& overlay : *status) addOverlay(overlay);
    } else {
      addOverlay(*status);
    }
  }
  *slot = &index;
  return index;
}
