// The game phase: the "start" action, the loop of lines read and played, and
// the "end" action. The loop's steps are open to callers that drive play
// themselves, one line at a time.
#ifndef ACTIONS_PLAY_GAME_H_
#define ACTIONS_PLAY_GAME_H_

namespace thicket {

struct Session;

// Runs the "start" action of the session's game, then reads and plays lines
// while the running flag holds, then runs the "end" action.
void playGame(Session& session);

// The steps of playGame. startGame runs the "start" action.
void startGame(Session& session);

// Reads one line and plays it. At the end of input plays nothing, clears the
// running flag and returns false.
bool playLine(Session& session);

// Runs the "end" action, as after the loop.
void endGame(Session& session);

}  // namespace thicket

#endif  // ACTIONS_PLAY_GAME_H_
