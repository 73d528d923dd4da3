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
  const std::string_view line = session.console.readCommandLine();
  if (session.console.inputEnded()) {
    session.running = false;
    return false;
  }
  session.startLine();
  if (session.observer == nullptr) {
    processCommand(session, line);
    return true;
  }
  // The observer is told the line after it has run, and what runs may read
  // other lines into the console's buffer.
  const std::string kept(line);
  session.observer->lineStarted();
  processCommand(session, kept);
  session.observer->linePlayed(kept);
  return true;
}

void endGame(Session& session) {
  session.startLine();
  executeAction(session, session.game.tree().end());
}

}  // namespace thicket
