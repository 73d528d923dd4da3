#include "match/tree_walk.h"

#include <unordered_map>

#include "console/console.h"
#include "match/tokenizer.h"

namespace {

// Whether a typed line can hold word as one of its words: the tokenizer
// keeps no delimiter and no capital in a word, and the console ends a line
// at a NUL and after its buffer.
bool typedWord(std::string_view word) {
  if (word.empty() || cutTypedLine(word).size() != word.size()) return false;
  for (const char c : word) {
    if (isDelimiter(c) || (c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

class Walker {
 public:
  Walker(const SynonymTable& synonyms, TreeVisitor& visitor) : visitor_(visitor) {
    for (const auto& [substitute, word] : synonyms) {
      if (!typedWord(substitute)) continue;
      const auto shortest = shortestSubstitute_.emplace(word, substitute).first;
      if (substitute.size() < shortest->second.size()) shortest->second = substitute;
    }
  }

  // Walks the members of node, an object whose path takes typed bytes of a
  // line.
  void walkNode(const Json::Value& node, std::size_t typed) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      const Json::Value& value = *it;
      // A null member is a missing one.
      if (value.isNull()) continue;
      const std::string_view key = memberKey(it);
      if (key == kStatusKey) {
        forEachOverlay(value, [&](const Json::Value& overlay, Json::ArrayIndex element) {
          std::string text;
          Condition condition;
          // A condition with no "=" and no reference to make one never holds.
          const bool active = readCondition(overlay, &text, &condition) &&
                              (condition.split || condition.substituted);
          if (visitor_.enterOverlay(overlay, element, active ? &condition : nullptr)) {
            if (active) walkNode(overlay, typed);
            visitor_.leaveOverlay();
          }
        });
        continue;
      }
      // "*if*" is a condition in an overlay and no word anywhere.
      if (key == kIfKey) continue;
      std::string_view word;
      std::size_t length = typed;
      if (!key.empty()) {
        word = typedWord(key) ? key : shortestSubstitute(key);
        length += (typed == 0 ? 0 : 1) + word.size();
      }
      const bool reached =
          key.empty() || (!word.empty() && length < Console::kLineBufferSize);
      if (visitor_.enterMember(TreeMember{key, value, word, reached})) {
        if (reached && value.isObject() && !key.empty()) walkNode(value, length);
        visitor_.leaveMember();
      }
    }
  }

 private:
  std::string_view shortestSubstitute(std::string_view key) const {
    const auto it = shortestSubstitute_.find(std::string(key));
    return it != shortestSubstitute_.end() ? std::string_view(it->second) : std::string_view();
  }

  TreeVisitor& visitor_;
  // The shortest typed word that stands for each canonical word.
  std::unordered_map<std::string, std::string_view> shortestSubstitute_;
};

}  // namespace

void walkTree(const Json::Value& tree, const SynonymTable& synonyms, TreeVisitor& visitor) {
  if (!tree.isObject()) return;
  Walker walker(synonyms, visitor);
  walker.walkNode(tree, 0);
}
