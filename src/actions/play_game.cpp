#include "actions/play_game.h"

#include <string>

#include "actions/execute_action.h"
#include "actions/session.h"
#include "match/command_tree.h"

const Json::Value& topLevelMember(const Json::Value& document, const char* key) {
  static const Json::Value kMissing;
  const Json::Value* value =
      document.isObject() ? document.find(key, key + std::char_traits<char>::length(key)) : nullptr;
  return value != nullptr ? *value : kMissing;
}

void playGame(Session& session, const Json::Value& document) {
  const CommandTree tree(topLevelMember(document, "game"));
  playGame(session, tree, document);
}

void playGame(Session& session, const CommandTree& tree, const Json::Value& document) {
  startGame(session, tree, document);
  while (session.running && playLine(session, tree)) {
  }
  endGame(session, tree, document);
}

void startGame(Session& session, const CommandTree& tree, const Json::Value& document) {
  session.startLine();
  executeAction(session, tree, topLevelMember(document, "start"));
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

void endGame(Session& session, const CommandTree& tree, const Json::Value& document) {
  session.startLine();
  executeAction(session, tree, topLevelMember(document, "end"));
}
