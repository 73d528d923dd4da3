// Command loops: a c: directive whose line selects the very action that holds
// it runs again and again until the nesting limit stops it.
#ifndef CHECK_COMMAND_LOOP_H_
#define CHECK_COMMAND_LOOP_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "game/synonyms.h"
#include "game/command_tree.h"
#include "match/matcher.h"
#include "vars/work_budget.h"

namespace thicket::check {

// Matches line against tree as the game does, with the given synonyms and
// variables, overlays taking part as overlays says, and returns true when the
// chosen action is, or holds in its arrays, the string value whose offset in
// the file is offset. The line is cut where the game cuts a c: line. The
// matching is charged to budget, which the caller shares among the lines it
// asks about.
bool selectsActionAt(const CommandTree& tree, const SynonymTable& synonyms,
                     const VariableTable& variables, Overlays overlays, std::string_view line,
                     std::size_t offset, MatchScratch& scratch, WorkBudget& budget);

// Matches line as selectsActionAt does and fills *offsets with the offsets
// in the file of the string values that the chosen action is or holds in its
// arrays; none when the line chooses no action.
void selectedStrings(const CommandTree& tree, const SynonymTable& synonyms,
                     const VariableTable& variables, Overlays overlays, std::string_view line,
                     MatchScratch& scratch, WorkBudget& budget, std::vector<std::size_t>* offsets);

// Marks a node that lies on no cycle.
constexpr std::size_t kNoComponent = static_cast<std::size_t>(-1);

// The strongly connected component of each node of the graph whose edges
// from node i are next[i], numbered from 0; a node alone in its component
// (on no cycle, unless an edge leads from it to itself) gets kNoComponent.
std::vector<std::size_t> strongComponents(const std::vector<std::vector<std::size_t>>& next);

}  // namespace thicket::check

#endif  // CHECK_COMMAND_LOOP_H_
