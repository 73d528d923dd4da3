#include "testrun/line_groups.h"

#include <algorithm>
#include <string_view>

#include "actions/directive.h"
#include "match/tree_walk.h"
#include "vars/work_budget.h"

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
  }
  return test.active;
}

LineGroups::Choice LineGroups::choiceOf(std::uint32_t line, const VariableTable& variables,
                                          std::uint64_t valueBytes) {
  const std::vector<ChoiceNode>& tree = choices_[line];
  for (std::uint32_t at = tree.empty() ? kUnknown : 0; at != kUnknown;) {
    const ChoiceNode& node = tree[at];
    if (node.overlay == kChosen) {
      // Longer values cost more to compare: each unit of the cost at most
      // one condition of at most valueBytes. Within the budget, the same
      // tests make the same choice.
      if (node.choice.cost * (1 + valueBytes / WorkBudget::kBytesPerUnit) <
          WorkBudget::kUnitsPerLine) {
        return node.choice;
      }
      break;
    }
    if (node.overlay == kUnknown) break;
    at = node.next[overlayActive(node.overlay, variables) ? 1 : 0];
  }
  recorder_.tests.clear();
  WorkBudget budget;
  const MatchResult match = matchLine(tree_, synonyms_, variables,
                                      lines_[line], scratch_, budget);
  if (scratch_.list.size() >= kMaxCandidates || budget.exhausted()) {
    return Choice{tree_.source(match.value), kUnshared};
  }
  const Choice choice{tree_.source(match.value), budget.spent()};
  keepChoice(line, recorder_.tests, choice);
  return choice;
}

void LineGroups::keepChoice(std::uint32_t line,
                             const std::vector<std::pair<std::uint32_t, bool>>& tests,
                             const Choice& choice) {
  std::vector<ChoiceNode>& tree = choices_[line];
  if (tree.size() + tests.size() + 1 > kMaxChoiceNodes) return;
  const std::size_t before = tree.size();
  if (tree.empty()) tree.emplace_back();
  std::uint32_t at = 0;
  for (const auto& [overlay, active] : tests) {
    if (tree[at].overlay == kUnknown) tree[at].overlay = overlay;
    if (tree[at].overlay != overlay) break;  // not a test made here: keep nothing
    const std::uint32_t side = active ? 1 : 0;
    if (tree[at].next[side] == kUnknown) {
      tree[at].next[side] = static_cast<std::uint32_t>(tree.size());
      tree.emplace_back();  // moves the nodes: tree[at] is read again below
    }
    at = tree[at].next[side];
  }
  if (tree[at].overlay == kUnknown) {
    tree[at].overlay = kChosen;
    tree[at].choice = choice;
  }
  bytes_ += (tree.size() - before) * sizeof(ChoiceNode);
}

void LineGroups::group(const VariableTable& variables) {
  // Every line that chooses an object prints "..." and changes nothing.
  static const GameNode kNoAction(Json::objectValue);
  ++grouping_;
  const std::uint64_t valueBytes = variables.bytes();
  const std::size_t count = lines_.size();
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
}
