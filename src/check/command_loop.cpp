#include "check/command_loop.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "console/console.h"
#include "vars/variable_table.h"

namespace {

// The action that a line chose, as the document holds it; null when it chose
// none. The one place here that reads a match.
const Json::Value* chosenAction(const MatchResult& match) {
  return match.node->isObject() ? nullptr : match.node;
}

// Calls visit(offset) with the offset in the file of each string value that
// action is or holds in its arrays, until visit returns true.
template <typename Visit>
bool anyStringOffset(const Json::Value& action, Visit&& visit) {
  std::vector<const Json::Value*> pending{&action};
  while (!pending.empty()) {
    const Json::Value* value = pending.back();
    pending.pop_back();
    if (value->isString() && visit(static_cast<std::size_t>(value->getOffsetStart()))) {
      return true;
    }
    if (value->isArray()) {
      for (const Json::Value& element : *value) pending.push_back(&element);
    }
  }
  return false;
}

const Json::Value* matchAction(const CommandTree& tree, const SynonymTable& synonyms,
                               const VariableTable& variables, Overlays overlays,
                               std::string_view line, MatchScratch& scratch, WorkBudget& budget) {
  return chosenAction(
      matchLine(tree, synonyms, variables, cutTypedLine(line), scratch, budget, overlays));
}

}  // namespace

bool selectsActionAt(const CommandTree& tree, const SynonymTable& synonyms,
                     const VariableTable& variables, Overlays overlays, std::string_view line,
                     std::size_t offset, MatchScratch& scratch, WorkBudget& budget) {
  const Json::Value* action =
      matchAction(tree, synonyms, variables, overlays, line, scratch, budget);
  return action != nullptr &&
         anyStringOffset(*action, [offset](std::size_t at) { return at == offset; });
}

void selectedStrings(const CommandTree& tree, const SynonymTable& synonyms,
                     const VariableTable& variables, Overlays overlays, std::string_view line,
                     MatchScratch& scratch, WorkBudget& budget, std::vector<std::size_t>* offsets) {
  offsets->clear();
  const Json::Value* action =
      matchAction(tree, synonyms, variables, overlays, line, scratch, budget);
  if (action == nullptr) return;
  anyStringOffset(*action, [offsets](std::size_t at) {
    offsets->push_back(at);
    return false;
  });
}

// Tarjan's algorithm, without recursion, so that a long chain of lines
// cannot overflow the stack.
std::vector<std::size_t> strongComponents(const std::vector<std::vector<std::size_t>>& next) {
  const std::size_t count = next.size();
  std::vector<std::size_t> index(count, kNoComponent);
  std::vector<std::size_t> low(count, 0);
  std::vector<bool> onStack(count, false);
  std::vector<std::size_t> stack;
  std::vector<std::size_t> component(count, kNoComponent);
  std::size_t counter = 0;
  std::size_t components = 0;
  // The walk: each node with the next of its edges to follow.
  std::vector<std::pair<std::size_t, std::size_t>> walk;
  for (std::size_t root = 0; root < count; ++root) {
    if (index[root] != kNoComponent) continue;
    walk.emplace_back(root, 0);
    while (!walk.empty()) {
      const std::size_t node = walk.back().first;
      std::size_t& edge = walk.back().second;
      if (edge == 0 && index[node] == kNoComponent) {
        index[node] = low[node] = counter++;
        stack.push_back(node);
        onStack[node] = true;
      }
      if (edge < next[node].size()) {
        const std::size_t to = next[node][edge++];
        if (index[to] == kNoComponent) {
          walk.emplace_back(to, 0);
        } else if (onStack[to]) {
          low[node] = std::min(low[node], index[to]);
        }
        continue;
      }
      walk.pop_back();
      if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[node]);
      if (low[node] != index[node]) continue;
      std::vector<std::size_t> members;
      do {
        members.push_back(stack.back());
        stack.pop_back();
        onStack[members.back()] = false;
      } while (members.back() != node);
      if (members.size() < 2) continue;
      for (const std::size_t member : members) component[member] = components;
      ++components;
    }
  }
  return component;
}
