#include "check/command_loop.h"

#include <cstdint>
#include <vector>

#include "match/candidates.h"
#include "match/process_command.h"
#include "match/tokenizer.h"

Json::Value withoutOverlays(const Json::Value& tree) {
  Json::Value copy = tree;
  // The copy is walked with a stack of its own: its nesting is the file's.
  std::vector<Json::Value*> pending{&copy};
  while (!pending.empty()) {
    Json::Value* node = pending.back();
    pending.pop_back();
    if (!node->isObject()) continue;
    node->removeMember("*status*");
    for (Json::Value& member : *node) {
      if (member.isObject()) pending.push_back(&member);
    }
  }
  return copy;
}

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

bool selectsActionAt(const Json::Value& tree, const SynonymTable& synonyms,
                     std::string line, std::size_t offset) {
  const VariableTable noVariables;
  const WordList words = tokenizeInput(line);
  CandidateList list;
  collectCandidates(noVariables, list, tree, 0, 0);
  for (std::size_t i = 0; i < words.size(); ++i) {
    expandCandidates(noVariables, list, buildVariants(synonyms, words[i]),
                     static_cast<std::uint32_t>(i + 1));
  }
  expandCandidates(noVariables, list, VariantList{std::string()}, 0);
  const Json::Value& chosen = *list[selectCandidate(list)].node;
  return !chosen.isObject() && holdsStringAt(chosen, offset);
}
