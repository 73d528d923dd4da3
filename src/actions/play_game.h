// The game phase: the "start" action, the loop of lines read and played, and
// the "end" action. The loop's steps are open to callers that drive play
// themselves, one line at a time.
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

// The steps of playGame. startGame runs the "start" action.
void startGame(Session& session, const CommandTree& tree, const Json::Value& document);

// Reads one line and plays it. At the end of input plays nothing, clears the
// running flag and returns false.
bool playLine(Session& session, const CommandTree& tree);

// Runs the "end" action, as after the loop.
void endGame(Session& session, const CommandTree& tree, const Json::Value& document);

#endif  // ACTIONS_PLAY_GAME_H_
