#include "actions/execute_action.h"

#include <string>
#include <vector>

#include "actions/directive.h"
#include "actions/session.h"

namespace {

constexpr char kRemainder[] = "remainder";
constexpr char kNoAction[] = "...";

// Substitutes text, charging the bytes it makes to the line's work.
std::string substitute(Session& session, std::string_view text) {
  std::string result = substituteVariables(session.variables, text);
  session.work.chargeBytes(result.size());
  return result;
}

// Prints text, charging its bytes to the line's work.
void print(Session& session, const std::string& text) {
  session.work.chargeBytes(text.size());
  session.console.printWrapped(text);
}

// Counts a processCommand call among the active ones for as long as it runs.
class ActiveCommand {
 public:
  explicit ActiveCommand(Session& session) : session_(session) {
    ++session_.activeCommands;
  }
  ~ActiveCommand() { --session_.activeCommands; }
  ActiveCommand(const ActiveCommand&) = delete;
  ActiveCommand& operator=(const ActiveCommand&) = delete;

 private:
  Session& session_;
};

void runCommandDirective(Session& session, const CommandTree& tree, std::string_view line) {
  if (session.activeCommands >= kMaxActiveCommands ||
      session.commandsRun >= kMaxCommandsPerLine || session.work.exhausted()) {
    if (session.observer != nullptr) {
      session.observer->boundReached(session.activeCommands >= kMaxActiveCommands
                                         ? Bound::kNestedCommands
                                     : session.commandsRun >= kMaxCommandsPerLine
                                         ? Bound::kCommandsPerLine
                                         : Bound::kWork);
    }
    return;
  }
  ++session.commandsRun;
  // Run as if typed.
  processCommand(session, tree, cutTypedLine(line));
}

// Tells the observer that action prints text, before it is substituted.
void notePrinting(Session& session, const Json::Value& action, std::string_view text) {
  if (session.observer != nullptr) session.observer->textPrinting(action, text, session.variables);
}

void runText(Session& session, const CommandTree& tree, const Json::Value& action,
             const std::string& text) {
  Directive directive;
  if (!parseDirective(text, &directive)) {
    notePrinting(session, action, text);
    print(session, substitute(session, text));
    return;
  }
  if (directive.letter != kSetLetter && directive.letter != kCommandLetter) {
    notePrinting(session, action, directive.body);
  }
  const std::string body = substitute(session, directive.body);
  switch (directive.letter) {
    case kSetLetter: {
      const std::size_t equals = body.find('=');
      if (equals != std::string::npos) {
        const std::string_view view(body);
        session.variables.set(view.substr(0, equals), view.substr(equals + 1));
      } else {
        const std::string value = session.console.readCommandLine();
        if (session.console.inputEnded()) session.running = false;
        session.variables.set(body, value);
      }
      break;
    }
    case kPauseLetter:
      print(session, body);
      session.console.waitForEnter();
      break;
    case kCommandLetter:
      runCommandDirective(session, tree, body);
      break;
    case kEndLetter:
      print(session, body);
      session.running = false;
      break;
    default:
      print(session, body);
      break;
  }
}

void runScalar(Session& session, const CommandTree& tree, const Json::Value& action) {
  if (session.observer != nullptr) session.observer->actionRun(action);
  if (action.isObject()) {
    print(session, kNoAction);
  } else {
    runText(session, tree, action, action.asString());
  }
}

}  // namespace

void executeAction(Session& session, const CommandTree& tree, const Json::Value& action) {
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
  if (session.observer != nullptr) session.observer->actionRun(action);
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
      if (session.observer != nullptr) session.observer->actionRun(element);
      levels.push_back({element.begin(), element.end()});
    } else {
      runScalar(session, tree, element);
    }
  }
}

void processCommand(Session& session, const CommandTree& tree, std::string_view line) {
  MatchScratch& scratch = session.scratchAt(session.activeCommands);
  ActiveCommand active(session);
  const MatchResult match =
      matchLine(tree, session.synonyms, session.variables, line, scratch, session.work);
  if (session.observer != nullptr) {
    if (scratch.list.size() >= kMaxCandidates) session.observer->boundReached(Bound::kCandidates);
    if (session.work.exhausted()) session.observer->boundReached(Bound::kWork);
  }
  if (match.node->isObject()) {
    print(session, kNoAction);
    return;
  }
  session.variables.assign(kRemainder, match.remainder);
  executeAction(session, tree, *match.node);
}
