/*
 * Gathers the records for a node of the command tree: the active overlays under its "*status*"
 * member, each gathered in turn with its own active overlays ahead of it, then the node itself.
 * collectCandidates and addIfConditionHolds call each other, one descending into overlays and the
 * other testing an overlay's condition before it descends.
 */
#include "match/candidates.h"

#include <string>

namespace {

// The member's value under key, or null when the object has none.
const Json::Value* member(const Json::Value& object, const char* key) {
  return object.find(key, key + std::char_traits<char>::length(key));
}

}  // namespace

void collectCandidates(const VariableTable& variables, CandidateList& list,
                       const Json::Value& node, std::uint32_t position,
                       std::uint32_t depth, std::size_t limit) {
  if (list.size() >= limit) return;
  if (node.isObject()) {
    if (const Json::Value* overlays = member(node, "*status*")) {
      if (overlays->isArray()) {
        for (const Json::Value& overlay : *overlays) {
          addIfConditionHolds(variables, list, overlay, position, depth, limit);
        }
      } else if (overlays->isObject()) {
        addIfConditionHolds(variables, list, *overlays, position, depth, limit);
      }
    }
    // The overlays may have filled the list, and then the node itself is left out.
    if (list.size() >= limit) return;
  }
  list.push_back(Candidate{depth, position, &node});
}

void addIfConditionHolds(const VariableTable& variables, CandidateList& list,
                         const Json::Value& overlay, std::uint32_t position,
                         std::uint32_t depth, std::size_t limit) {
  if (!overlay.isObject() || list.size() >= limit) return;
  const Json::Value* condition = member(overlay, "*if*");
  if (condition == nullptr || condition->isArray() || condition->isObject()) return;
  const std::string text = substituteVariables(variables, condition->asString());
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return;
  const auto it = variables.find(text.substr(0, equals));
  const std::string empty;
  // An unset variable compares as empty, so "door=" holds when door is unset or empty, and
  // "door=open" holds only when door is exactly open.
  const std::string& value = it != variables.end() ? it->second : empty;
  if (text.compare(equals + 1, std::string::npos, value) != 0) return;
  collectCandidates(variables, list, overlay, position, depth, limit);
}
