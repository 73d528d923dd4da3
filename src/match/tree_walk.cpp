#include "match/tree_walk.h"

#include <unordered_map>

#include "console/console.h"
#include "match/tokenizer.h"

namespace thicket {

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

template <typename View>
class Walker {
 public:
  using Ref = typename View::Ref;

  Walker(const View& view, const SynonymTable& synonyms, BasicTreeVisitor<View>& visitor,
         WalkScope scope)
      : view_(view), visitor_(visitor), written_(scope == WalkScope::kWritten) {
    for (const auto& [substitute, word] : synonyms) {
      if (!typedWord(substitute)) continue;
      const auto shortest = shortestSubstitute_.emplace(word, substitute).first;
      if (substitute.size() < shortest->second.size()) shortest->second = substitute;
    }
  }

  // Walks the members of node, an object whose path takes typed bytes of a
  // line; inOverlay when node is an overlay, whose "*if*" is its condition
  // and no word. reachable when some typed line reaches node; inDefault when
  // node is the object of a "" default or an overlay of it.
  void walkNode(Ref node, std::size_t typed, bool inOverlay, bool reachable, bool inDefault) {
    for (const auto member : view_.members(node)) {
      const Ref value = member.value;
      const std::string_view key = member.key;
      if (key == kStatusKey) {
        walkStatus(value, typed, reachable, inDefault);
        continue;
      }
      // A null member is a missing one.
      if (view_.isNull(value) && !written_) continue;
      // "*if*" is an overlay's condition, and no word anywhere: the checker
      // hears of one written elsewhere.
      if (key == kIfKey && (inOverlay || !written_)) continue;
      std::string_view word;
      std::size_t length = typed;
      if (!key.empty() && !isReservedKey(key)) {
        word = typedWord(key) ? key : shortestSubstitute(key);
        length += (typed == 0 ? 0 : 1) + word.size();
      }
      const bool reached = reachable && !view_.isNull(value) &&
                           (key.empty() || (!word.empty() && length < Console::kLineBufferSize));
      if (visitor_.enterMember(
              BasicTreeMember<View>{key, *value, word, reached, inDefault && written_})) {
        // A default is chosen, never read further.
        if (view_.isObject(value) && (written_ || (reached && !key.empty()))) {
          walkNode(value, length, false, reached && !key.empty(), key.empty());
        }
        visitor_.leaveMember();
      }
    }
  }

 private:
  // The overlays that status, the value of a "*status*" member, holds.
  void walkStatus(Ref status, std::size_t typed, bool reachable, bool inDefault) {
    if (view_.isArray(status)) {
      Json::ArrayIndex i = 0;
      for (const Ref element : view_.elements(status)) {
        if (view_.isObject(element)) {
          walkOverlay(element, i, typed, reachable, inDefault);
        } else if (written_) {
          visitor_.notOverlay(*element, i);
        }
        ++i;
      }
    } else if (view_.isObject(status)) {
      walkOverlay(status, kSingleOverlay, typed, reachable, inDefault);
    } else if (written_) {
      visitor_.notOverlay(*status, kSingleOverlay);
    }
  }

  void walkOverlay(Ref overlay, Json::ArrayIndex element, std::size_t typed, bool reachable,
                   bool inDefault) {
    std::string text;
    Condition condition;
    // A condition with no "=" and no reference to make one never holds.
    const bool active = readCondition(view_, overlay, &text, &condition) &&
                        (condition.split || condition.substituted);
    if (visitor_.enterOverlay(*overlay, element, active ? &condition : nullptr)) {
      if (active || written_) walkNode(overlay, typed, true, reachable, inDefault);
      visitor_.leaveOverlay();
    }
  }

  std::string_view shortestSubstitute(std::string_view key) const {
    const auto it = shortestSubstitute_.find(std::string(key));
    return it != shortestSubstitute_.end() ? std::string_view(it->second) : std::string_view();
  }

  const View& view_;
  BasicTreeVisitor<View>& visitor_;
  const bool written_;
  // The shortest typed word that stands for each canonical word.
  std::unordered_map<std::string, std::string_view> shortestSubstitute_;
};

}  // namespace

void walkTree(const Json::Value& tree, const SynonymTable& synonyms, TreeVisitor& visitor,
              WalkScope scope) {
  if (!tree.isObject()) return;
  const JsonView view;
  Walker<JsonView>(view, synonyms, visitor, scope).walkNode(&tree, 0, false, true, false);
}

void walkTree(const Document& document, Document::Ref tree, const SynonymTable& synonyms,
              DocumentTreeVisitor& visitor, WalkScope scope) {
  if (tree == nullptr || !Document::isObject(tree)) return;
  Walker<Document>(document, synonyms, visitor, scope).walkNode(tree, 0, false, true, false);
}

}  // namespace thicket
