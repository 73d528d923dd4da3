/*
 * Tells which action a typed line would select and which string values that action holds, and
 * finds the cycles in the graph built from those answers. selectsActionAt and selectedStrings both
 * run matchLine on the cut line and then walk the chosen action with forEachString. The first
 * tests for one offset and the second collects every offset. strongComponents groups the nodes
 * that reach each other and numbers only groups of two or more.
 */
#include "check/command_loop.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "console/console.h"
#include "vars/variable_table.h"

namespace thicket::check {

namespace {

// Calls visit(offset) with the offset in the file of each string that the
// action starting at item is or holds in its arrays: an array's elements
// from the last, each depth first.
template <typename Visit>
void forEachString(const CommandTree& tree, std::uint32_t action, Visit&& visit) {
  // This is an explicit stack: popping from the back takes the last element pushed, so an array's
  // elements are visited from the last.
  std::vector<std::uint32_t> pending{action};
  while (!pending.empty()) {
    const std::uint32_t at = pending.back();
    pending.pop_back();
    const ActionItem& item = tree.item(at);
    if (item.isString) visit(static_cast<std::size_t>(item.start));
    // Items lie flattened, each followed by its descendants, and its size counts them all, so
    // stepping by an element's size skips its contents and lands on its next sibling.
    for (std::uint32_t element = at + 1; element < at + item.size;
         element += tree.item(element).size) {
      pending.push_back(element);
    }
  }
}

}  // namespace

bool selectsActionAt(const CommandTree& tree, const SynonymTable& synonyms,
                     const VariableTable& variables, Overlays overlays, std::string_view line,
                     std::size_t offset, MatchScratch& scratch, WorkBudget& budget) {
  const MatchResult match =
      matchLine(tree, synonyms, variables, cutTypedLine(line),
                scratch, budget, overlays);
  // A node result means the line reached a place in the tree but chose no action, so it selects no
  // string.
  if (match.value.isNode()) return false;
  bool holds = false;
  forEachString(tree, match.value.index(), [&](std::size_t at) { holds = holds || at == offset; });
  return holds;
}

void selectedStrings(const CommandTree& tree, const SynonymTable& synonyms,
                     const VariableTable& variables, Overlays overlays, std::string_view line,
                     MatchScratch& scratch, WorkBudget& budget, std::vector<std::size_t>* offsets) {
  offsets->clear();
  const MatchResult match =
      matchLine(tree, synonyms, variables, cutTypedLine(line), scratch, budget, overlays);
  if (match.value.isNode()) return;
  forEachString(tree, match.value.index(), [&](std::size_t at) { offsets->push_back(at); });
}

// Tarjan's algorithm, without recursion, so that a long chain of lines
// cannot overflow the stack.
std::vector<std::size_t> strongComponents(const std::vector<std::vector<std::size_t>>& next) {
  const std::size_t count = next.size();
  // index doubles as the visited mark: it stays kNoComponent until a node is first reached.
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
      // A node seen for the first time gets the next number, both as index and as low, and goes on
      // the stack.
      if (edge == 0 && index[node] == kNoComponent) {
        index[node] = low[node] = counter++;
        stack.push_back(node);
        onStack[node] = true;
      }
      // One edge is taken per turn. An unvisited target gets its own frame and is walked first. A
      // target still on the stack lies in the current component, so its number may lower low.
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
      // Returning to the parent carries the child's low up, as a recursive walk would after the
      // call returns.
      if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[node]);
      // low equal to index marks a component's root: the nodes above it on the stack, itself
      // included, form the component.
      if (low[node] != index[node]) continue;
      std::vector<std::size_t> members;
      do {
        members.push_back(stack.back());
        stack.pop_back();
        onStack[members.back()] = false;
      } while (members.back() != node);
      // A component of one node keeps kNoComponent, so in 0 -> 1 -> 0 plus 2 -> 0, only 0 and 1
      // get a number.
      if (members.size() < 2) continue;
      for (const std::size_t member : members) component[member] = components;
      ++components;
    }
  }
  return component;
}

}  // namespace thicket::check
