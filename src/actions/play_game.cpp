#include "actions/play_game.h"

#include <string>

#include "actions/execute_action.h"
#include "actions/session.h"

const Json::Value& topLevelMember(const Json::Value& document, const char* key) {
  static const Json::Value kMissing;
  const Json::Value* value =
      document.isObject() ? document.find(key, key + std::char_traits<char>::length(key)) : nullptr;
  return value != nullptr ? *value : kMissing;
}

void playGame(Session& session, const Json::Value& document) {
  playGame(session, CommandTree::ofDocument(document, CommandTree::Links::kKeep));
}

void playGame(Session& session, const CommandTree& tree) {
  startGame(session, tree);
  while (session.running && playLine(session, tree)) {
  }
  endGame(session, tree);
}

void startGame(Session& session, const CommandTree& tree) {
  session.startLine();
  executeAction(session, tree, tree.start());
}

bool playLine(Session& session, const CommandTree& tree) {
  const std::string line = session.console.readCommandLine();
  if (session.console.inputEnded()) {
    session.running = false;
    return false;
  }
  session.startLine();
  if (session.observer != nullptr) session.observer->lineStarted();
  processCommand(session, tree, line);
  if (session.observer != nullptr) session.observer->linePlayed(line);
  return true;
}

void endGame(Session& session, const CommandTree& tree) {
  session.startLine();
  executeAction(session, tree, tree.end());
}
