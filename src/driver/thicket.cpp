#include "driver/thicket.h"

#include <string>

#include "actions/execute_action.h"
#include "driver/session.h"
#include "game/game_file.h"
#include "match/process_command.h"

void playGame(Session& session, Json::Value& document) {
  const Json::Value& tree = document["game"];
  const Json::Value& start = document["start"];
  const Json::Value& end = document["end"];

  session.startLine();
  executeAction(session, tree, start);
  while (session.running) {
    std::string line = session.console.readCommandLine();
    if (session.console.inputEnded()) {
      session.running = false;
      break;
    }
    session.startLine();
    processCommand(session, tree, line);
  }
  session.startLine();
  executeAction(session, tree, end);
}

int runThicket(int argc, const char* const* argv, std::istream& in,
               std::ostream& out, std::ostream& err) {
  Session session(in, out, err);
  const std::string path = argc >= 2 ? argv[1] : kDefaultGamePath;
  Json::Value document;
  std::string message;
  if (!loadGame(path, &document, session.synonyms, &message)) {
    return session.console.reportErrorAndWait(message);
  }
  playGame(session, document);
  return 0;
}
