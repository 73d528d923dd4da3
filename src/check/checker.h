// The checker: reads a loaded game file the way thicket will play it and
// reports the mistakes that would otherwise show only in play.
#ifndef CHECK_CHECKER_H_
#define CHECK_CHECKER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"
#include "check/report.h"
#include "game/game.h"

namespace thicket::check {

// Returns the findings about one game file, ordered by their place in it, at
// most kMaxFindingsPerCode of each code and the count of the rest, reading
// the game as play reads it: its compiled tree, its synonyms and its text.
// Every finding except a load error has an offset; a finding whose message
// names other places has their offsets as related.
// REQUIRES: game is loaded with Game::Text::kKeep.
std::vector<Finding> checkGame(const Game& game);

// The finding of a game file that cannot be loaded: thicket's message
// without its trailing line ends, at no offset.
Finding loadErrorFinding(const std::string& message);

// The findings about the bytes of one game file, loaded as thicket loads a
// file: the load error alone when they cannot be loaded, else those of
// checkGame, whose offsets are offsets into bytes. For a caller that holds
// a file's text, as an editor does.
std::vector<Finding> checkGameBytes(std::string_view bytes);

// Writes the state machine of variable in one game as a Graphviz DOT graph
// into *dot: a node for each value that an s: gives the variable or a
// condition tests (dashed when no chain of s: directives from the start
// reaches it), an edge for each s: from the value the variable holds where
// it runs, labelled with the words of the command that holds it; edges from
// the point "%start" come from the start action, edges from "%any" may run
// in any state. Returns false, writing nothing, when no s: directive and no
// condition names the variable.
// REQUIRES: game is loaded with Game::Text::kKeep.
bool stateMap(const Game& game, const std::string& variable, std::string* dot);

}  // namespace thicket::check

#endif  // CHECK_CHECKER_H_
