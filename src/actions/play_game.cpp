#include "actions/play_game.h"

#include <string>

#include "actions/execute_action.h"
#include "actions/session.h"
#include "match/command_tree.h"

namespace {

// A top-level member, or null when it is missing.
const Json::Value& topLevel(const Json::Value& document, const char* key) {
  static const Json::Value kMissing;
  const Json::Value* value =
      document.isObject() ? document.find(key, key + std::char_traits<char>::length(key)) : nullptr;
  return value != nullptr ? *value : kMissing;
}

}  // namespace

void playGame(Session& session, const Json::Value& document) {
  const CommandTree tree(topLevel(document, "game"));
  const Json::Value& start = topLevel(document, "start");
  const Json::Value& end = topLevel(document, "end");

  session.startLine();
  executeAction(session, tree, start);
  while (session.running) {
    const std::string line = session.console.readCommandLine();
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
