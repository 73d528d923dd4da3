#include "actions/execute_action.h"

#include <algorithm>
#include <string>
#include <vector>

#include "actions/directive.h"
#include "driver/session.h"
#include "match/process_command.h"

namespace {

void runCommandDirective(Session& session, const Json::Value& tree,
                         const std::string& text) {
  if (session.activeCommands >= kMaxActiveCommands ||
      session.commandsRun >= kMaxCommandsPerLine ||
      session.recordsAppended >= kMaxRecordsPerLine) {
    return;
  }
  ++session.commandsRun;
  // Run as if typed: a typed line holds at most kLineBufferSize - 1 bytes.
  // This also bounds what each of the nested commands holds while it runs.
  std::string line = text.substr(0, Console::kLineBufferSize - 1);
  processCommand(session, tree, line);
}

// Stores value under name unless that would take the bytes stored by s:
// past kMaxVariableBytes. The "remainder" that matching sets is not counted,
// so an entry may hold more than was counted for it.
void setVariable(Session& session, std::string name, std::string value) {
  const auto it = session.variables.find(name);
  const std::size_t before = it == session.variables.end()
                                 ? 0
                                 : std::min(it->first.size() + it->second.size(),
                                            session.variableBytes);
  const std::size_t after = name.size() + value.size();
  if (after > before && after - before > kMaxVariableBytes - session.variableBytes) return;
  session.variableBytes = session.variableBytes - before + after;
  session.variables[std::move(name)] = std::move(value);
}

void runText(Session& session, const Json::Value& tree, const std::string& text) {
  Directive directive;
  if (!parseDirective(text, &directive)) {
    session.console.printWrapped(substituteVariables(session.variables, text));
    return;
  }
  const std::string body = substituteVariables(session.variables, directive.body);
  switch (directive.letter) {
    case 's': {
      const std::size_t equals = body.find('=');
      if (equals != std::string::npos) {
        setVariable(session, body.substr(0, equals), body.substr(equals + 1));
      } else {
        std::string value = session.console.readCommandLine();
        if (session.console.inputEnded()) session.running = false;
        setVariable(session, body, std::move(value));
      }
      break;
    }
    case 'p':
      session.console.printWrapped(body);
      session.console.discardInputLine();
      break;
    case 'c':
      runCommandDirective(session, tree, body);
      break;
    case 'e':
      session.console.printWrapped(body);
      session.running = false;
      break;
    default:
      session.console.printWrapped(body);
      break;
  }
}

void runScalar(Session& session, const Json::Value& tree, const Json::Value& action) {
  if (action.isObject()) {
    session.console.printWrapped("...");
  } else {
    runText(session, tree, action.asString());
  }
}

}  // namespace

void executeAction(Session& session, const Json::Value& tree, const Json::Value& action) {
  if (!action.isArray()) {
    runScalar(session, tree, action);
    return;
  }
  // Arrays are walked with a stack of their own: a game may nest them as deep
  // as its file allows, and c: directives inside add to the native stack.
  struct Level {
    Json::Value::const_iterator next;
    Json::Value::const_iterator end;
  };
  std::vector<Level> levels{{action.begin(), action.end()}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.end) {
      levels.pop_back();
      continue;
    }
    const Json::Value& element = *level.next;
    ++level.next;
    if (element.isArray()) {
      levels.push_back({element.begin(), element.end()});
    } else {
      runScalar(session, tree, element);
    }
  }
}
