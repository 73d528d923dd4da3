// Action interpreter: runs the actions of the compiled game that print text,
// set variables, ask for a value, pause, run a command line or end the game,
// and runs a line through the matcher to the action it chooses.
#ifndef ACTIONS_EXECUTE_ACTION_H_
#define ACTIONS_EXECUTE_ACTION_H_

#include <cstdint>
#include <string_view>

namespace thicket {

struct Session;

// Runs the action that starts at item of the session's game tree: an object
// prints "...", an array runs its elements in order (nested arrays depth
// first), anything else runs as text.
// A text whose first byte is not NUL and whose second is ":" is a directive:
//   s:name=value sets a variable, s:name asks for it at the prompt,
//   p:text prints and waits for Enter, c:line runs a command line,
//   e:text prints and ends the game; any other letter prints its text.
// The directive text stops at its first NUL and is substituted once; plain
// text is substituted and printed word-wrapped.
void executeAction(Session& session, std::uint32_t action);

// Matches line against the session's game and answers it: prints "..." when the chosen
// value is a node; otherwise sets "remainder" to the words after the match, each
// followed by a blank, and runs the chosen action.
void processCommand(Session& session, std::string_view line);

}  // namespace thicket

#endif  // ACTIONS_EXECUTE_ACTION_H_
