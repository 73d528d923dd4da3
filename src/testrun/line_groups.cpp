#include "testrun/line_groups.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "actions/directive.h"
#include "match/tree_walk.h"
#include "vars/work_budget.h"

namespace thicket::testrun {

namespace {

constexpr char kRemainder[] = "remainder";

// Whether text may refer to the remainder: it holds the name in any case.
bool namesRemainder(std::string_view text) {
  const std::string_view name = kRemainder;
  for (std::size_t at = 0; at + name.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < name.size() && (text[at + i] | 0x20) == name[i]) ++i;
    if (i == name.size()) return true;
  }
  return false;
}

// Whether action holds a text naming the remainder, or a c: line (when
// lines can depend on the remainder through conditions).
bool mayReadRemainder(const GameNode& action, bool throughCommands) {
  if (action.isArray()) {
    for (const GameNode& element : action) {
      if (mayReadRemainder(element, throughCommands)) return true;
    }
    return false;
  }
  if (!action.isString()) return false;
  const std::string text = action.asString();
  if (namesRemainder(text)) return true;
  Directive directive;
  return throughCommands && parseDirective(text, &directive) &&
         directive.letter == kCommandLetter;
}

// Whether a choice whose matching cost cost, measured in a state with the
// same overlays active, holds in one whose values take valueBytes. Longer
// values cost more to compare: each unit of the cost at most one condition
// of at most valueBytes. Within the budget, the same tests make the same
// choice.
bool withinBudget(std::uint64_t cost, std::uint64_t valueBytes) {
  return cost * (1 + valueBytes / WorkBudget::kBytesPerUnit) < WorkBudget::kUnitsPerLine;
}

// Nodes of the tree of groupings at most.
constexpr std::size_t kMaxGroupingNodes = std::size_t{1} << 20;

}  // namespace

LineGroups::LineGroups(const CommandTree& tree, const SynonymTable& synonyms,
                       const std::vector<std::string>& lines,
                       const std::vector<const GameNode*>& overlays, OverlayObserver& observer)
    : tree_(tree), synonyms_(synonyms), lines_(lines), observer_(observer),
      choices_(lines.size()) {
  scratch_.overlayObserver = &recorder_;
  // A condition that names the remainder makes the lines that a c: runs
  // depend on it.
  for (const GameNode* overlay : overlays) {
    const OverlayTest& test = overlays_[overlayNumber(*overlay)];
    if (namesRemainder(test.text)) conditionsReadRemainder_ = true;
  }
}

bool LineGroups::readsRemainder(const GameNode& action) {
  const auto [it, added] = readers_.emplace(&action, false);
  if (added) it->second = mayReadRemainder(action, conditionsReadRemainder_);
  return it->second;
}

std::uint32_t LineGroups::overlayNumber(const GameNode& overlay) {
  const auto [it, added] =
      overlayNumbers_.emplace(&overlay, static_cast<std::uint32_t>(overlays_.size()));
  if (added) {
    OverlayTest& test = overlays_.emplace_back();
    test.readable = readCondition(overlay, &test.text, &test.condition);
  }
  return it->second;
}

bool LineGroups::overlayActive(std::uint32_t n, const VariableTable& variables) {
  OverlayTest& test = overlays_[n];
  if (test.testedIn != grouping_) {
    std::string name;
    WorkBudget budget;
    test.active = test.readable && conditionHolds(variables, test.condition, &name, budget);
    test.testedIn = grouping_;
    tested_.emplace_back(n, test.active);
  }
  return test.active;
}

template <typename Node>
std::uint32_t LineGroups::walk(const std::vector<Node>& tree, const VariableTable& variables) {
  for (std::uint32_t at = tree.empty() ? kUnknown : 0; at != kUnknown;) {
    const Node& node = tree[at];
    if (node.overlay == kChosen) return at;
    if (node.overlay == kUnknown) break;
    at = node.next[overlayActive(node.overlay, variables) ? 1 : 0];
  }
  return kUnknown;
}

template <typename Node>
std::uint32_t LineGroups::extend(std::vector<Node>* tree, const Tests& tests,
                                 std::size_t maxNodes) {
  if (tree->size() + tests.size() + 1 > maxNodes) return kUnknown;
  if (tree->empty()) tree->emplace_back();
  std::uint32_t at = 0;
  for (const auto& [overlay, active] : tests) {
    if ((*tree)[at].overlay == kUnknown) (*tree)[at].overlay = overlay;
    if ((*tree)[at].overlay != overlay) return kUnknown;  // not a test made here
    const std::uint32_t side = active ? 1 : 0;
    if ((*tree)[at].next[side] == kUnknown) {
      (*tree)[at].next[side] = static_cast<std::uint32_t>(tree->size());
      tree->emplace_back();  // moves the nodes: (*tree)[at] is read again below
    }
    at = (*tree)[at].next[side];
  }
  return at;
}

LineGroups::Choice LineGroups::choiceOf(std::uint32_t line, const VariableTable& variables,
                                          std::uint64_t valueBytes) {
  const std::vector<ChoiceNode>& tree = choices_[line];
  const std::uint32_t kept = walk(tree, variables);
  if (kept != kUnknown && withinBudget(tree[kept].choice.cost, valueBytes)) {
    reportAgain(line, variables);
    leaves_[line] = kept;
    return tree[kept].choice;
  }
  leaves_[line] = kUnknown;
  recorder_.tests.clear();
  WorkBudget budget;
  const MatchResult match = matchLine(tree_, synonyms_, variables,
                                      lines_[line], scratch_, budget);
  if (scratch_.list.size() >= kMaxCandidates || budget.exhausted()) {
    return Choice{tree_.source(match.value), kUnshared};
  }
  const Choice choice{tree_.source(match.value), budget.spent()};
  keepChoice(line, recorder_.tests, choice);
  // Walked again, the tree finds the choice kept, and notes in tested_ the
  // overlays it depends on.
  const std::uint32_t leaf = walk(choices_[line], variables);
  if (leaf != kUnknown && choices_[line][leaf].choice.chosen == choice.chosen &&
      choices_[line][leaf].choice.cost == choice.cost) {
    leaves_[line] = leaf;
  }
  return choice;
}

void LineGroups::keepChoice(std::uint32_t line, const Tests& tests, const Choice& choice) {
  std::vector<ChoiceNode>& tree = choices_[line];
  const std::size_t before = tree.size();
  const std::uint32_t at = extend(&tree, tests, bytes_ < kMaxBytes ? kMaxChoiceNodes : 0);
  if (at != kUnknown && tree[at].overlay == kUnknown) {
    tree[at].overlay = kChosen;
    tree[at].choice = choice;
  }
  bytes_ += (tree.size() - before) * sizeof(ChoiceNode);
}

void LineGroups::reportAgain(std::uint32_t line, const VariableTable& variables) {
  const std::vector<ChoiceNode>& tree = choices_[line];
  path_.clear();
  for (std::uint32_t at = 0; tree[at].overlay != kChosen;) {
    const bool active = overlayActive(tree[at].overlay, variables);
    path_.emplace_back(tree[at].overlay, active);
    at = tree[at].next[active ? 1 : 0];
  }
  for (const auto& [n, active] : path_) {
    observer_.overlayTested(OverlayRef(tree_, overlays_[n].index), active);
  }
}

void LineGroups::keepGrouping(const VariableTable& variables) {
  if (groupings_.size() >= kMaxGroupings || bytes_ >= kMaxBytes) return;
  const std::size_t nodes = groupingTree_.size();
  const std::uint32_t at = extend(&groupingTree_, tested_, kMaxGroupingNodes);
  if (at != kUnknown && groupingTree_[at].overlay == kUnknown) {
    groupingTree_[at].overlay = kChosen;
    groupingTree_[at].grouping = static_cast<std::uint32_t>(groupings_.size());
    const std::uint64_t maxCost = *std::max_element(matchCosts_.begin(), matchCosts_.end());
    // The tests that the paths to the lines' choices make, counted.
    std::map<std::uint32_t, std::uint32_t> counted;
    for (std::uint32_t c = 0; c < lines_.size(); ++c) {
      const std::vector<ChoiceNode>& tree = choices_[c];
      for (std::uint32_t node = 0; tree[node].overlay != kChosen;) {
        const bool active = overlayActive(tree[node].overlay, variables);
        ++counted[overlays_[tree[node].overlay].index << 1 | (active ? 1 : 0)];
        node = tree[node].next[active ? 1 : 0];
      }
    }
    groupings_.push_back(Grouping{leaders_, matchCosts_, leaves_, maxCost,
                                  {counted.begin(), counted.end()}});
    bytes_ += sizeof(Grouping) + (leaders_.size() + leaves_.size()) * sizeof(std::uint32_t) +
              matchCosts_.size() * sizeof(std::uint64_t) +
              counted.size() * 2 * sizeof(std::uint32_t);
  }
  bytes_ += (groupingTree_.size() - nodes) * sizeof(GroupingNode);
}

void LineGroups::group(const VariableTable& variables) {
  // Every line that chooses an object prints "..." and changes nothing.
  static const GameNode kNoAction(Json::objectValue);
  ++grouping_;
  tested_.clear();
  const std::uint64_t valueBytes = variables.bytes();
  const std::uint32_t kept = walk(groupingTree_, variables);
  if (kept != kUnknown) {
    const Grouping& grouping = groupings_[groupingTree_[kept].grouping];
    if (withinBudget(grouping.maxCost, valueBytes)) {
      leaders_ = grouping.leaders;
      matchCosts_ = grouping.costs;
      for (const auto& [test, times] : grouping.tests) {
        const OverlayRef overlay(tree_, test >> 1);
        const bool active = (test & 1) != 0;
        if (onTestsAgain) {
          onTestsAgain(overlay, active, times);
        } else {
          for (std::uint32_t i = 0; i < times; ++i) observer_.overlayTested(overlay, active);
        }
      }
      return;
    }
  }
  const std::size_t count = lines_.size();
  leaves_.resize(count);
  leaders_.resize(count);
  matchCosts_.resize(count);
  firstChoosing_.clear();
  for (std::uint32_t c = 0; c < count; ++c) {
    const Choice choice = choiceOf(c, variables, valueBytes);
    leaders_[c] = c;
    matchCosts_[c] = choice.cost;
    if (choice.cost == kUnshared) continue;
    const GameNode* chosen = choice.chosen->isObject() ? &kNoAction : choice.chosen;
    if (chosen != &kNoAction && readsRemainder(*chosen)) continue;
    leaders_[c] = firstChoosing_.emplace(chosen, c).first->second;
  }
  // A grouping is kept when every line's choice is, so that the tests of
  // their walks are all in tested_.
  if (count > 0 && std::find(leaves_.begin(), leaves_.end(), kUnknown) == leaves_.end()) {
    keepGrouping(variables);
  }
}

}  // namespace thicket::testrun
