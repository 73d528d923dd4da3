/*
 * Turns one typed line into one chosen node of the command tree and runs it. processCommand
 * tokenizes the line and seeds a candidate list from the tree root. Each word then expands the
 * list with the children that the word or its canonical word reaches, and a last pass with the
 * empty key adds defaults. Two lists are swapped between passes, and no pass expands a list that
 * has reached kMaxCandidates. selectCandidate picks the deepest, earliest non-object record, and
 * the words after its position become "remainder" before executeAction runs it.
 */
#include "match/process_command.h"

#include <algorithm>
#include <utility>

#include "actions/execute_action.h"
#include "driver/session.h"

namespace {

// Writes the expansion of list into *expanded, which keeps its storage.
// Returns false, leaving *expanded alone, when a full list cannot grow: the
// expansion would only carry every record over.
bool expandInto(const VariableTable& variables, const CandidateList& list,
                const VariantList& variants, std::uint32_t wordNumber,
                CandidateList* expanded) {
  const std::size_t count = list.size();
  // A full list returns before *expanded is cleared, so the caller's spare list is left as it was.
  if (count >= kMaxCandidates) return false;
  expanded->clear();
  expanded->reserve(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    const Candidate& record = list[i];
    if (record.node->isObject()) {
      // Leaves room for the count - i records still to be carried over, this one included: with 3
      // records at i = 0, children may fill the list up to 99,997 so the three carried records
      // still fit.
      const std::size_t limit = kMaxCandidates - (count - i);
      // Position never moves back: a record matched at word 3 and expanded in the default pass
      // (wordNumber 0) keeps position 3.
      const std::uint32_t position = std::max(record.position, wordNumber);
      for (const std::string& variant : variants) {
        const Json::Value* child =
            record.node->find(variant.data(), variant.data() + variant.size());
        if (child == nullptr || child->isNull()) continue;
        // The empty key of the default pass does not deepen a record, so a default ranks as deep
        // as the node that holds it.
        const std::uint32_t depth = variant.empty() ? record.depth : record.depth + 1;
        collectCandidates(variables, *expanded, *child, position, depth, limit);
      }
    }
    // The record follows its children, so a child with equal depth and position sits earlier and
    // wins the tie in selectCandidate.
    expanded->push_back(record);
  }
  return true;
}

}  // namespace

void expandCandidates(const VariableTable& variables, CandidateList& list,
                      const VariantList& variants, std::uint32_t wordNumber) {
  CandidateList expanded;
  // When the list is already full, it is kept unchanged.
  if (expandInto(variables, list, variants, wordNumber, &expanded)) {
    list = std::move(expanded);
  }
}

std::size_t selectCandidate(const CandidateList& list) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const Candidate& b = list[best];
    const Candidate& r = list[i];
    // Once the best record is an object, the next record replaces it whatever its depth: for
    // [object at depth 2, leaf at depth 0], index 1 is returned.
    if (b.node->isObject() || r.depth > b.depth ||
        (r.depth == b.depth && r.position < b.position)) {
      best = i;
    }
  }
  return best;
}

namespace {

// Counts this call among the active ones for as long as it runs.
class ActiveCommand {
 public:
  // The destructor undoes the increment on every exit from processCommand, including an exception
  // from executeAction.
  explicit ActiveCommand(Session& session) : session_(session) {
    ++session_.activeCommands;
  }
  ~ActiveCommand() { --session_.activeCommands; }
  ActiveCommand(const ActiveCommand&) = delete;
  ActiveCommand& operator=(const ActiveCommand&) = delete;

 private:
  Session& session_;
};

}  // namespace

void processCommand(Session& session, const Json::Value& tree, std::string& line) {
  ActiveCommand active(session);
  const WordList words = tokenizeInput(line);

  // Two lists take turns as source and result, so a line allocates them once;
  // the room reserved holds the records of a typical line.
  constexpr std::size_t kTypicalRecords = 64;
  CandidateList list;
  CandidateList spare;
  list.reserve(kTypicalRecords);
  spare.reserve(kTypicalRecords);
  // The root seeds the list at position 0 and depth 0.
  collectCandidates(session.variables, list, tree, 0, 0);
  // recordsAppended adds the whole list size after each pass, so carried-over records are counted
  // again.
  session.recordsAppended += list.size();
  VariantList variants;
  for (std::size_t i = 0; i < words.size(); ++i) {
    buildVariantsInto(session.synonyms, words[i], &variants);
    // Words are numbered from 1, so a record's position is the number of words it has consumed and
    // also the index of the first word left over.
    if (expandInto(session.variables, list, variants, static_cast<std::uint32_t>(i + 1),
                   &spare)) {
      list.swap(spare);
    }
    session.recordsAppended += list.size();
  }
  // The default pass uses wordNumber 0, so positions stay as the word passes left them.
  static const VariantList kDefaultPass{std::string()};
  if (expandInto(session.variables, list, kDefaultPass, 0, &spare)) list.swap(spare);
  session.recordsAppended += list.size();

  const Candidate chosen = list[selectCandidate(list)];
  // An object means the line stopped at an inner node that no default resolved.
  if (chosen.node->isObject()) {
    session.console.printWrapped("...");
    return;
  }
  std::string& remainder = session.variables["remainder"];
  remainder.clear();
  // For "take apple now" matched at position 2, remainder becomes "now ".
  for (std::size_t i = chosen.position; i < words.size(); ++i) {
    remainder += words[i];
    remainder += ' ';
  }
  executeAction(session, tree, *chosen.node);
}
