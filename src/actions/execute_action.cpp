#include "actions/execute_action.h"

#include <algorithm>
#include <string>
#include <vector>

#include "driver/session.h"
#include "match/process_command.h"

namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void runCommandDirective(Session& session, const Json::Value& tree, std::string line) {
  if (session.activeCommands >= kMaxActiveCommands ||
      session.commandsRun >= kMaxCommandsPerLine ||
      session.recordsAppended >= kMaxRecordsPerLine) {
    return;
  }
  ++session.commandsRun;
  // Run as if typed: a typed line holds at most kLineBufferSize - 1 bytes.
  // This also bounds what each of the nested commands holds while it runs.
  if (line.size() >= Console::kLineBufferSize) line.resize(Console::kLineBufferSize - 1);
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
  if (text.size() < 2 || text[0] == '\0' || text[1] != ':') {
    session.console.printWrapped(substituteVariables(session.variables, text));
    return;
  }
  const char letter = lowerAscii(text[0]);
  const std::size_t nul = text.find('\0', 2);
  const std::string body = substituteVariables(
      session.variables, text.substr(2, nul == std::string::npos ? std::string::npos : nul - 2));
  switch (letter) {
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
