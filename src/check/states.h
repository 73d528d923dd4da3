// A variable's states: the values that overlay conditions test, and the moves
// between them that s: directives make. A move runs while the variable holds
// one value (the s: stands in an action under an overlay that tests it, or
// after an earlier s: of the same action), or in any state.
#ifndef CHECK_STATES_H_
#define CHECK_STATES_H_

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace thicket::check {

// Byte order of texts, which sees at once that a view equals itself: one long
// value (the condition of an overlay above many s:) is met again and again.
struct ViewOrder {
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.data() == b.data() && a.size() == b.size()) return false;
    return a < b;
  }
};

using ValueSet = std::set<std::string_view, ViewOrder>;

// One s: name=to, as a move of name's state machine. The views point into
// the game's document.
struct Move {
  bool fromAny;           // the s: may run whatever the variable holds
  std::string_view from;  // else: the value it holds when the s: runs
  std::string_view to;
  std::size_t path;  // the caller's id of the action that holds the s:
};

// The moves of every variable. Names and values are views: the texts they
// point into must outlive the table. Equal values are held as one view, so
// that the work on a value does not grow with its length each time it is met.
class StateMoves {
 public:
  // Moves kept in all; past it, add() keeps nothing and returns false.
  static constexpr std::size_t kMaxMoves = 1000000;

  // Adds a move of name from *from (null: from any state) to to.
  bool add(std::string_view name, const std::string_view* from, std::string_view to,
           std::size_t path);

  // The values of name that some chain of moves reaches from the start of
  // play, where every variable holds "": the empty value, the targets of
  // moves from any state, and whatever moves lead on from values reached.
  ValueSet reachable(std::string_view name) const;

  // The view that the moves hold for a value equal to text, or text itself
  // when no move holds one.
  std::string_view canonical(std::string_view text) const;

  // The moves of name in the order added; empty when it has none.
  const std::vector<Move>& movesOf(std::string_view name) const;

  // The names with moves, in byte order.
  const std::map<std::string_view, std::vector<Move>>& all() const { return moves_; }

 private:
  // The one view of each value; "" is the empty view.
  std::string_view intern(std::string_view text);

  std::map<std::string_view, std::vector<Move>> moves_;
  std::size_t count_ = 0;
  std::unordered_set<std::string_view> values_;
  // The view held for a value, by where the value was met last: a value met
  // again at the same place is not read again.
  std::unordered_map<const char*, std::string_view> byPlace_;
};

// One arrow of a map: an s: of the start action, one that may run in any
// state, or one that runs while the variable holds from.
struct MapEdge {
  enum class From { kStart, kAny, kValue };
  From kind;
  std::string_view from;  // for kValue
  std::string_view to;
  // The words of the command that holds the s:, joined by blanks: their
  // first kQuotedBytes + 1 bytes at most, and the length of them all (0:
  // no label).
  std::string label;
  std::size_t labelSize = 0;
};

// The map of variable as a Graphviz DOT graph: the point "%start", a node
// for each of values ("(unset)" for the empty one; dashed when not in
// reached), the node "%any" when an edge needs it, and each distinct edge in
// the order given. Values never hold a "%", so the two points cannot clash
// with a value. A value, a label or the variable longer than kQuotedBytes is
// shown as quoteText shows it, inside a DOT string, and a node whose value
// is that long is named "%N".
std::string mapDot(std::string_view variable, const ValueSet& values, const ValueSet& reached,
                   const std::vector<MapEdge>& edges);

}  // namespace thicket::check

#endif  // CHECK_STATES_H_
