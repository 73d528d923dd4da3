// Action interpreter: runs the values of the game document that print text,
// set variables, ask for a value, pause, run a command line or end the game.
#ifndef ACTIONS_EXECUTE_ACTION_H_
#define ACTIONS_EXECUTE_ACTION_H_

#include <json/value.h>

struct Session;

// Runs action against tree: an object prints "...", an array runs its
// elements in order (nested arrays depth first), anything else runs as text.
// A text whose first byte is not NUL and whose second is ":" is a directive:
//   s:name=value sets a variable, s:name asks for it at the prompt,
//   p:text prints and waits for Enter, c:line runs a command line,
//   e:text prints and ends the game; any other letter prints its text.
// The directive text stops at its first NUL and is substituted once; plain
// text is substituted and printed word-wrapped.
void executeAction(Session& session, const Json::Value& tree, const Json::Value& action);

#endif  // ACTIONS_EXECUTE_ACTION_H_
