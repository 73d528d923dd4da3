// The matcher: one line chooses one node of the command tree. Matching is a
// function of the tree, the two tables and the line; it prints nothing and
// reads no input, so the game, the checker and the tools all call it.
#ifndef MATCH_MATCHER_H_
#define MATCH_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/command_tree.h"
#include "game/synonyms.h"
#include "match/tokenizer.h"
#include "vars/variable_table.h"
#include "vars/work_budget.h"

namespace thicket {

// One match record: a value of the compiled tree.
struct Candidate {
  std::uint32_t depth;     // words matched on the path to value
  std::uint32_t position;  // number of the last input word consumed, 0 for none
  TreeValue value;
};

// Records in append order; the order breaks ties in selection.
using CandidateList = std::vector<Candidate>;

// Expansions add records only while the list stays below this size, so a
// word repeated along a chain of equal keys cannot double the list for ever.
constexpr std::size_t kMaxCandidates = 100000;

// Whether overlays take part: as their conditions say, or never (the checker
// looks at the tree as it stands without them).
enum class Overlays { kByCondition, kNone };

// Told of each overlay that matching looks at, for tools that measure play.
class OverlayObserver {
 public:
  virtual ~OverlayObserver() = default;
  // active tells whether the overlay's condition held.
  virtual void overlayTested(const OverlayRef& overlay, bool active) = 0;
};

// The overlays of a tree's larger nodes by the assignment name=value that
// makes each hold, made on a node's first visit. Matching given one tests, of
// such a node, only the overlays that may hold under its variables rather than
// all of them: for the checker, which matches many lines under a few assumed
// variables. One index serves one tree.
class OverlayIndex {
 public:
  // Nodes with fewer overlays are read in order.
  static constexpr std::uint32_t kIndexedOverlays = 16;

  // Fills *overlays with the overlays of the node at index, one with at least
  // kIndexedOverlays, whose condition may hold under variables, in order:
  // every other one has a condition that does not hold.
  void mayHold(const CommandTree& tree, std::uint32_t index, const VariableTable& variables,
               std::vector<std::uint32_t>* overlays);

 private:
  // An overlay whose condition holds exactly while name holds value.
  struct Keyed {
    std::string_view name;
    std::string_view value;
    std::uint32_t overlay;
  };
  struct NodeOverlays {
    std::vector<Keyed> keyed;  // by name, value, then overlay
    // Those with references, or testing for the empty value, which holds
    // while name is unset.
    std::vector<std::uint32_t> tested;
  };
  std::unordered_map<std::uint32_t, NodeOverlays> nodes_;
};

// A condition tested during one match, with its answer and what testing it
// charged: the variables do not change while a line is matched, so the same
// text gives the same answer.
struct TestedCondition {
  std::string_view text;
  bool holds;
  std::uint64_t cost;
};

// Storage that matching reuses from line to line; one per caller that may be
// matching at the same time.
struct MatchScratch {
  std::string lowered;                    // the line, lower-cased
  std::vector<std::string_view> words;    // its words, in lowered
  std::vector<std::uint64_t> wordHashes;  // of the words, in line order
  // The variants of the word of a step: the word, then its synonym; the
  // default pass has the empty word alone.
  std::string_view variants[2];
  std::size_t variantCount = 0;
  std::uint64_t synonymHash = 0;  // of variants[1], once needed in a step
  bool synonymHashed = false;
  std::vector<TestedCondition> tested;  // this line's conditions, the first few
  CandidateList list;                   // after a match: the final records
  CandidateList spare;
  std::string conditionName;
  std::string remainder;
  OverlayObserver* overlayObserver = nullptr;  // told of each overlay; none by default
  // Narrows the overlays tested in large nodes; none by default, as play
  // holds too many variables for it to pay.
  OverlayIndex* overlayIndex = nullptr;
};

struct MatchResult {
  // The chosen value. A node means that the line chose no action: the game
  // answers "...".
  TreeValue value;
  // The words after the match, each followed by a blank; in the scratch.
  std::string_view remainder;
  // Units of the budget that the match spent.
  std::uint64_t cost;
};

// Matches line against tree: lower-cases and splits it into words, collects
// the tree with its active overlays, extends the records word by word (each
// word with its canonical synonym), adds the default actions and chooses one
// record. Charges every record and condition to budget; once it is spent, no
// further record is added and no further condition tested.
MatchResult matchLine(const CommandTree& tree, const SynonymTable& synonyms,
                      const VariableTable& variables, std::string_view line,
                      MatchScratch& scratch, WorkBudget& budget,
                      Overlays overlays = Overlays::kByCondition);

// Returns the index of the record that the selection scan keeps: a node
// as best is given up to the next record; else greater depth, then smaller
// position wins; ties keep the earlier record. REQUIRES: list is not empty.
std::size_t selectCandidate(const CandidateList& list);

// The records as "label(depth,position) ...", each labelled by label(value):
// for tests and tools that show how a line was matched.
template <typename Label>
std::string describeCandidates(const CandidateList& list, Label&& label) {
  std::string out;
  for (const Candidate& c : list) {
    out += label(c.value) + "(" + std::to_string(c.depth) + "," + std::to_string(c.position) +
           ") ";
  }
  return out;
}

}  // namespace thicket

#endif  // MATCH_MATCHER_H_
