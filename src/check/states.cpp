/*
 * Records, for each name, moves of a state value either from one given value or from any value.
 * Values are interned so that equal texts share one view. reachable() walks the moves from the
 * unset start by comparing views by place, which relies on that interning. mapDot() writes DOT
 * text with a node per given value, dashing the unreached ones, and one line per distinct edge.
 */
#include "check/states.h"

#include <unordered_map>

#include "check/text_scan.h"

namespace thicket::check {

namespace {

// Hash and equality of views by place, for views that intern() gave: there,
// equal values are one view.
struct PlaceHash {
  std::size_t operator()(std::string_view text) const {
    return std::hash<const char*>()(text.data()) ^ text.size();
  }
};
struct SamePlace {
  bool operator()(std::string_view a, std::string_view b) const {
    return a.data() == b.data() && a.size() == b.size();
  }
};

}  // namespace

bool StateMoves::add(std::string_view name, const std::string_view* from, std::string_view to,
                     std::size_t path) {
  // The cap counts the moves of all names together. Once it is reached, every further add stores
  // nothing and returns false.
  if (count_ == kMaxMoves) return false;
  ++count_;
  // A null from marks a move that can start from any value; its from stays an empty view.
  const std::string_view held = from == nullptr ? std::string_view() : intern(*from);
  moves_[name].push_back(Move{from == nullptr, held, intern(to), path});
  return true;
}

std::string_view StateMoves::intern(std::string_view text) {
  if (text.empty()) return std::string_view();
  // The cache is keyed by the text's address, so a later call with the same address and size skips
  // the set lookup. A cached view of another size at that address is replaced.
  std::string_view& placed = byPlace_[text.data()];
  if (placed.data() == nullptr || placed.size() != text.size()) {
    placed = *values_.insert(text).first;
  }
  return placed;
}

std::string_view StateMoves::canonical(std::string_view text) const {
  if (text.empty()) return std::string_view();
  const auto it = values_.find(text);
  return it == values_.end() ? text : *it;
}

ValueSet StateMoves::reachable(std::string_view name) const {
  // Every walk starts from the unset value, an empty view. For example, the moves any→"x", "x"→"y"
  // and "z"→"w" reach {unset, "x", "y"}, since nothing leads to "z".
  ValueSet reached{std::string_view()};
  const auto it = moves_.find(name);
  if (it == moves_.end()) return reached;
  std::unordered_map<std::string_view, std::vector<std::string_view>, PlaceHash, SamePlace> next;
  std::vector<std::string_view> pending{std::string_view()};
  for (const Move& move : it->second) {
    if (move.fromAny) {
      if (reached.insert(move.to).second) pending.push_back(move.to);
    } else {
      // Keys compare by place. This works because add() stored interned views, and an empty from
      // interns to the same null view as the start.
      next[move.from].push_back(move.to);
    }
  }
  while (!pending.empty()) {
    const std::string_view value = pending.back();
    pending.pop_back();
    const auto found = next.find(value);
    if (found == next.end()) continue;
    for (const std::string_view to : found->second) {
      if (reached.insert(to).second) pending.push_back(to);
    }
  }
  return reached;
}

const std::vector<Move>& StateMoves::movesOf(std::string_view name) const {
  static const std::vector<Move> kNone;
  const auto it = moves_.find(name);
  return it == moves_.end() ? kNone : it->second;
}

std::string mapDot(std::string_view variable, const ValueSet& values, const ValueSet& reached,
                   const std::vector<MapEdge>& edges) {
  // A node is named by its value, or by a number when the value is too long
  // to write on every edge; values never hold a "%", so "%N" is no value.
  std::map<std::string_view, std::string, ViewOrder> names;
  // The N in "%N" is the number of names made before this one, so each long value gets a distinct
  // name.
  for (const std::string_view value : values) {
    names.emplace(value, value.empty() ? std::string("\"\"")
                         : value.size() <= kQuotedBytes
                             ? quoteWhole(value)
                             : "\"%" + std::to_string(names.size()) + "\"");
  }
  // names.at throws std::out_of_range for a value missing from values, so every edge's to, and the
  // from of each kValue edge, must be among them.
  const auto node = [&names](std::string_view value) { return names.at(value); };
  // A label is a DOT string: a long text is shown as a message quotes it.
  const auto label = [](std::string_view text) {
    return quoteWhole(text.size() <= kQuotedBytes ? text : quoteText(text));
  };
  std::string out = "digraph " + label(variable) + " {\n";
  out += "  rankdir=LR;\n  node [shape=box, style=rounded];\n";
  out += "  \"%start\" [shape=point, label=\"\"];\n";
  for (const std::string_view value : values) {
    out += "  " + node(value) + " [label=" +
           (value.empty() ? std::string("\"(unset)\"") : label(value)) +
           (reached.count(value) != 0 ? "" : ", style=\"rounded,dashed\"") + "];\n";
  }
  bool anyState = false;
  std::set<std::string> written;
  std::string lines;
  for (const MapEdge& edge : edges) {
    std::string line = "  ";
    switch (edge.kind) {
      case MapEdge::From::kStart:
        line += "\"%start\"";
        break;
      case MapEdge::From::kAny:
        line += "\"%any\"";
        anyState = true;
        break;
      case MapEdge::From::kValue:
        line += node(edge.from);
        break;
    }
    line += " -> " + node(edge.to);
    if (edge.labelSize != 0) {
      line += " [label=" +
              (edge.labelSize <= kQuotedBytes ? quoteWhole(edge.label)
                                              : quoteWhole(quoteText(edge.label, edge.labelSize))) +
              "]";
    }
    line += ";\n";
    // A repeated line is written only once, in the order first seen. The "%any" node is declared
    // only when some edge starts from it.
    if (written.insert(line).second) lines += line;
  }
  if (anyState) out += "  \"%any\" [shape=plaintext, label=\"any state\"];\n";
  return out + lines + "}\n";
}

}  // namespace thicket::check
