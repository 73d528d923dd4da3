#include "actions/play_game.h"

#include <string>

#include "actions/execute_action.h"
#include "actions/session.h"

namespace thicket {

void playGame(Session& session) {
  startGame(session);
  while (session.running && playLine(session)) {
  }
  endGame(session);
}

void startGame(Session& session) {
  session.startLine();
  executeAction(session, session.game.tree().start());
}

bool playLine(Session& session) {
  const std::string line = session.console.readCommandLine();
  if (session.console.inputEnded()) {
    session.running = false;
    return false;
  }
  session.startLine();
  if (session.observer != nullptr) session.observer->lineStarted();
  processCommand(session, line);
  if (session.observer != nullptr) session.observer->linePlayed(line);
  return true;
}

void endGame(Session& session) {
  session.startLine();
  executeAction(session, session.game.tree().end());
}

}  // namespace thicket
