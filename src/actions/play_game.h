// The game phase: the "start" action, the loop of lines read and played, and
// the "end" action.
#ifndef ACTIONS_PLAY_GAME_H_
#define ACTIONS_PLAY_GAME_H_

#include <json/value.h>

#include "match/command_tree.h"

struct Session;

// A member of the document's top level ("game", "start", "end"), or null
// when it is missing.
const Json::Value& topLevelMember(const Json::Value& document, const char* key);

// Runs the "start" action, then reads and plays lines while the running flag
// holds, then runs the "end" action. REQUIRES: document is loaded.
void playGame(Session& session, const Json::Value& document);

// The same on a command tree made of the document's "game" already, for
// callers that play one game many times.
void playGame(Session& session, const CommandTree& tree, const Json::Value& document);

#endif  // ACTIONS_PLAY_GAME_H_
