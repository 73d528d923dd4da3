/*
 * Implements PathTable as a flat vector of steps, each naming its parent by index, with step 0
 * standing for the top. The builders append one or two steps and return the index of the last.
 * text follows parent links up to the top, reverses them and renders them with pathText. word,
 * topKey and keysBelowTop read the stored keys as views, without copying them.
 */
#include "check/paths.h"

#include <algorithm>

#include "check/finding.h"
#include "match/tree_walk.h"

namespace thicket::check {

// Step 0 is the top, its own parent and top, so every id a builder returns is at least 1.
PathTable::PathTable() { steps_.push_back(Step{kTop, kTop, nullptr, 0, Kind::kMember}); }

PathTable::Id PathTable::add(Id parent, const char* key, std::size_t size, Kind kind) {
  // A step directly under the top is its own top; a deeper one takes its parent's. For game/open,
  // game is id 1 with top 1, and open is id 2 with top 1.
  const Id top = parent == kTop ? steps_.size() : steps_[parent].top;
  steps_.push_back(Step{parent, top, key, size, kind});
  return steps_.size() - 1;
}

PathTable::Id PathTable::member(Id parent, std::string_view key) {
  return add(parent, key.data(), key.size(), Kind::kMember);
}

PathTable::Id PathTable::element(Id parent, Json::ArrayIndex index) {
  // An element stores its index in size and has no key.
  return add(parent, nullptr, index, Kind::kElement);
}

PathTable::Id PathTable::overlay(Id parent, Json::ArrayIndex element,
                                 const std::string_view* condition) {
  // A conditioned overlay is one step, shown by its condition. Otherwise it is a *status* member
  // step, with an element step below it unless the overlay is the single kSingleOverlay one.
  if (condition != nullptr) return add(parent, condition->data(), condition->size(), Kind::kCondition);
  const Id status = add(parent, kStatusKey.data(), kStatusKey.size(), Kind::kOverlay);
  return element == kSingleOverlay ? status : add(status, nullptr, element, Kind::kElement);
}

std::string_view PathTable::word(Id id) const {
  const Step& step = steps_[id];
  // Overlay steps and top-level members give "".
  if (step.kind != Kind::kMember || step.parent == kTop) return std::string_view();
  return std::string_view(step.key, step.size);
}

std::string PathTable::text(Id id) const {
  std::vector<PathStep> chain;
  // The chain is gathered innermost first, then reversed.
  for (; id != kTop; id = steps_[id].parent) {
    const Step& step = steps_[id];
    switch (step.kind) {
      case Kind::kElement:
        chain.push_back(PathStep::element(step.size));
        break;
      case Kind::kCondition:
        chain.push_back(PathStep::condition(std::string_view(step.key, step.size)));
        break;
      case Kind::kMember:
      // An overlay step is rendered as the member *status*.
      case Kind::kOverlay:
        chain.push_back(PathStep::member(std::string_view(step.key, step.size)));
        break;
    }
  }
  std::reverse(chain.begin(), chain.end());
  return pathText(chain.data(), chain.size());
}

std::string_view PathTable::topKey(Id id) const {
  const Step& top = steps_[steps_[id].top];
  // For kTop the lookup reads step 0, which always exists, and the id check then gives "".
  return id == kTop ? std::string_view() : std::string_view(top.key, top.size);
}

std::vector<std::string_view> PathTable::keysBelowTop(Id id) const {
  std::vector<std::string_view> keys;
  for (; id != kTop; id = steps_[id].parent) {
    const Step& step = steps_[id];
    // Same filter as word, but "" keys are kept, since a line must still reach them.
    if (step.kind == Kind::kMember && step.parent != kTop) keys.emplace_back(step.key, step.size);
  }
  return keys;
}

}  // namespace thicket::check
