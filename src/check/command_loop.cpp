#include "check/command_loop.h"

#include <vector>

#include "console/console.h"
#include "vars/variable_table.h"

namespace {

bool holdsStringAt(const Json::Value& action, std::size_t offset) {
  std::vector<const Json::Value*> pending{&action};
  while (!pending.empty()) {
    const Json::Value* value = pending.back();
    pending.pop_back();
    if (value->isString() && static_cast<std::size_t>(value->getOffsetStart()) == offset) {
      return true;
    }
    if (value->isArray()) {
      for (const Json::Value& element : *value) pending.push_back(&element);
    }
  }
  return false;
}

}  // namespace

bool selectsActionAt(const CommandTree& tree, const SynonymTable& synonyms,
                     const VariableTable& variables, Overlays overlays, std::string_view line,
                     std::size_t offset, MatchScratch& scratch, WorkBudget& budget) {
  const MatchResult match =
      matchLine(tree, synonyms, variables, cutTypedLine(line),
                scratch, budget, overlays);
  return !match.node->isObject() && holdsStringAt(*match.node, offset);
}

void selectedStrings(const CommandTree& tree, const SynonymTable& synonyms,
                     const VariableTable& variables, Overlays overlays, std::string_view line,
                     MatchScratch& scratch, WorkBudget& budget, std::vector<std::size_t>* offsets) {
  offsets->clear();
  const MatchResult match =
      matchLine(tree, synonyms, variables, cutTypedLine(line), scratch, budget, overlays);
  if (match.node->isObject()) return;
  std::vector<const Json::Value*> pending{match.node};
  while (!pending.empty()) {
    const Json::Value* value = pending.back();
    pending.pop_back();
    if (value->isString()) offsets->push_back(static_cast<std::size_t>(value->getOffsetStart()));
    if (value->isArray()) {
      for (const Json::Value& element : *value) pending.push_back(&element);
    }
  }
}
