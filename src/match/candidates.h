// Candidates: the nodes of the command tree that the words of a line have
// reached so far, each with its active status overlays ahead of it.
#ifndef MATCH_CANDIDATES_H_
#define MATCH_CANDIDATES_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <json/value.h>

#include "vars/variable_table.h"

// One match record. `node` points into the game document, which does not
// change while a list exists.
struct Candidate {
  std::uint32_t depth;     // words matched on the path to node
  std::uint32_t position;  // number of the last input word consumed, 0 for none
  const Json::Value* node;
};

// Records in append order; the order breaks ties in selection.
using CandidateList = std::vector<Candidate>;

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// Appends the active overlays of node (an overlay's own active overlays ahead
// of it), then node itself, all with the given depth and position. Records are
// appended only while the list holds fewer than limit records.
void collectCandidates(const VariableTable& variables, CandidateList& list,
                       const Json::Value& node, std::uint32_t position,
                       std::uint32_t depth, std::size_t limit = kNoLimit);

// Collects overlay like a node when its "*if*" condition name=value holds:
// after substitution, the variable before the first "=" (unset reads as "")
// equals the text after it byte for byte. An overlay that is not an object,
// or whose condition is missing, has no "=", or is an array or an object, is
// inactive.
void addIfConditionHolds(const VariableTable& variables, CandidateList& list,
                         const Json::Value& overlay, std::uint32_t position,
                         std::uint32_t depth, std::size_t limit = kNoLimit);

#endif  // MATCH_CANDIDATES_H_
