// The game phase: the "start" action, the loop of lines read and played, and
// the "end" action.
#ifndef ACTIONS_PLAY_GAME_H_
#define ACTIONS_PLAY_GAME_H_

#include <json/value.h>

#include "game/command_tree.h"

struct Session;

// A member of the document's top level ("game", "start", "end"), or null
// when it is missing.
const Json::Value& topLevelMember(const Json::Value& document, const char* key);

// Runs the "start" action, then reads and plays lines while the running flag
// holds, then runs the "end" action.
void playGame(Session& session, const CommandTree& tree);

// The same on a loaded document, compiled for this one play with links to
// its values. REQUIRES: document is loaded.
void playGame(Session& session, const Json::Value& document);

#endif  // ACTIONS_PLAY_GAME_H_
