// The game phase: the "start" action, the loop of lines read and played, and
// the "end" action. The loop's steps are open to callers that drive play
// themselves, one line at a time.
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

// The steps of playGame. startGame runs the "start" action.
void startGame(Session& session, const CommandTree& tree);

// Reads one line and plays it. At the end of input plays nothing, clears the
// running flag and returns false.
bool playLine(Session& session, const CommandTree& tree);

// Runs the "end" action, as after the loop.
void endGame(Session& session, const CommandTree& tree);

#endif  // ACTIONS_PLAY_GAME_H_
