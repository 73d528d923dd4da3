// Word expansion, selection and remainder: one line of input chooses one
// node of the command tree, and the chosen action runs.
#ifndef MATCH_PROCESS_COMMAND_H_
#define MATCH_PROCESS_COMMAND_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "match/candidates.h"
#include "match/tokenizer.h"

struct Session;

// Expansions add records only while the list stays below this size, so a
// word repeated along a chain of equal keys cannot double the list for ever.
constexpr std::size_t kMaxCandidates = 100000;

// Replaces list by its expansion: ahead of each record, the children that the
// variants reach in an object record (with their active overlays), at depth
// + 1 for a non-empty variant and position max(position, wordNumber); then
// the record itself. New records are added only while the new list and the
// records still to carry over hold fewer than kMaxCandidates.
void expandCandidates(const VariableTable& variables, CandidateList& list,
                      const VariantList& variants, std::uint32_t wordNumber);

// Returns the index of the record that the selection scan keeps: an object
// as best is given up to the next record; else greater depth, then smaller
// position wins; ties keep the earlier record. REQUIRES: list is not empty.
std::size_t selectCandidate(const CandidateList& list);

// Matches line (lower-cased in place) against tree. Prints "..." when the
// chosen node is an object; otherwise sets "remainder" to the words after
// the match, each followed by a blank, and runs the chosen action.
void processCommand(Session& session, const Json::Value& tree, std::string& line);

#endif  // MATCH_PROCESS_COMMAND_H_
