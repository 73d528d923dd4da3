#include "actions/execute_action.h"

#include <string>
#include <vector>

#include "actions/directive.h"
#include "actions/session.h"

namespace thicket {

namespace {

constexpr char kRemainder[] = "remainder";
constexpr char kNoAction[] = "...";

// Substitutes text, charging the bytes it makes to the line's work: text
// itself when it holds no reference, else *buffer made from it.
std::string_view substitute(Session& session, std::string_view text, std::string* buffer) {
  if (text.find('%') == std::string_view::npos) {
    session.work.chargeBytes(text.size());
    return text;
  }
  substituteVariablesInto(session.variables, text, buffer);
  session.work.chargeBytes(buffer->size());
  return *buffer;
}

// Prints text, charging its bytes to the line's work.
void print(Session& session, std::string_view text) {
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

void runCommandDirective(Session& session, std::string_view line) {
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
  processCommand(session, cutTypedLine(line));
}

// Tells the observer that action prints text, before it is substituted.
void notePrinting(Session& session, std::uint32_t action, std::string_view text) {
  if (session.observer != nullptr) {
    session.observer->textPrinting(ActionRef(session.game.tree(), action), text, session.variables);
  }
}

void runText(Session& session, std::uint32_t action, std::string_view text) {
  char letter = '\0';
  std::string_view written;
  if (!parseDirective(text, &letter, &written)) {
    notePrinting(session, action, text);
    // Printing runs nothing else, so the session's buffer is free again after.
    print(session, substitute(session, text, &session.substituted));
    return;
  }
  if (letter != kSetLetter && letter != kCommandLetter) {
    notePrinting(session, action, written);
  }
  // A c: line may run this same code again before the body is done with.
  std::string buffer;
  const std::string_view body = substitute(session, written, &buffer);
  switch (letter) {
    case kSetLetter: {
      const std::size_t equals = body.find('=');
      if (equals != std::string_view::npos) {
        session.variables.set(body.substr(0, equals), body.substr(equals + 1));
        if (session.observer != nullptr) session.observer->variableSet(body.substr(0, equals));
      } else {
        const std::string_view value = session.console.readCommandLine();
        if (session.console.inputEnded()) session.running = false;
        session.variables.set(body, value);
        if (session.observer != nullptr) session.observer->variableSet(body);
      }
      break;
    }
    case kPauseLetter:
      print(session, body);
      session.console.waitForEnter();
      break;
    case kCommandLetter:
      runCommandDirective(session, body);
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

}  // namespace

void executeAction(Session& session, std::uint32_t action) {
  const CommandTree& tree = session.game.tree();
  // The items of an action are what it runs, in order: an array's elements
  // follow it, depth first.
  const std::uint32_t end = action + tree.item(action).size;
  for (std::uint32_t i = action; i < end; ++i) {
    if (session.observer != nullptr) session.observer->actionRun(ActionRef(tree, i));
    const ActionItem& item = tree.item(i);
    if (item.kind() == ActionItem::Kind::kObject) {
      print(session, kNoAction);
    } else if (item.kind() == ActionItem::Kind::kText) {
      runText(session, i, tree.textOf(item));
    }
  }
}

void processCommand(Session& session, std::string_view line) {
  MatchScratch& scratch = session.scratchAt(session.activeCommands);
  ActiveCommand active(session);
  const MatchResult match =
      matchLine(session.game.tree(), session.game.synonyms(), session.variables, line, scratch,
                session.work);
  if (session.observer != nullptr) {
    if (scratch.list.size() >= kMaxCandidates) session.observer->boundReached(Bound::kCandidates);
    if (session.work.exhausted()) session.observer->boundReached(Bound::kWork);
  }
  if (match.value.isNode()) {
    print(session, kNoAction);
    return;
  }
  session.variables.assign(kRemainder, match.remainder);
  executeAction(session, match.value.index());
}

}  // namespace thicket
