// The game phase: the "start" action, the loop of lines read and played, and
// the "end" action.
#ifndef ACTIONS_PLAY_GAME_H_
#define ACTIONS_PLAY_GAME_H_

#include <json/value.h>

struct Session;

// Runs the "start" action, then reads and plays lines while the running flag
// holds, then runs the "end" action. REQUIRES: document is loaded.
void playGame(Session& session, const Json::Value& document);

#endif  // ACTIONS_PLAY_GAME_H_
