#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check/checks.h"
#include "check/command_loop.h"
#include "check/spelling.h"
#include "check/text_scan.h"
#include "console/console.h"
#include "match/tokenizer.h"
#include "vars/variable_table.h"

namespace thicket::check {

namespace {

// Fills *variables with the assignments of the chain that ends at step, in
// order; false when one of them is not known.
bool assume(const std::vector<Assignment>& steps, std::size_t step, VariableTable* variables,
            std::vector<const Assignment*>* chain, WorkBudget& budget) {
  chain->clear();
  for (; step != 0; step = steps[step].before) {
    budget.charge(1);
    if (!steps[step].known) return false;
    chain->push_back(&steps[step]);
  }
  for (auto it = chain->rbegin(); it != chain->rend(); ++it) {
    variables->set((*it)->name, (*it)->value);
  }
  return true;
}

// Whether every assignment of the chain that ends at step still holds in
// variables.
bool holdsWith(const std::vector<Assignment>& steps, std::size_t step,
               const VariableTable& variables) {
  for (; step != 0; step = steps[step].before) {
    const std::string* value = variables.find(steps[step].name);
    if (value == nullptr || *value != steps[step].value) return false;
  }
  return true;
}

// Whether the c: directives of cycle run each other in turn, twice round,
// starting with the conditions of all of them held and carrying the s:
// before each c: into the variables its line is matched with.
bool playsRound(const Facts& facts, const std::vector<std::size_t>& cycle,
                const std::map<std::string_view, std::string_view>& held, MatchScratch& scratch,
                WorkBudget& budget) {
  const std::vector<CommandFact>& commands = facts.commands;
  VariableTable variables;
  for (const auto& [name, value] : held) variables.set(name, value);
  std::vector<const Assignment*> chain;
  std::vector<std::size_t> offsets;
  for (std::size_t step = 0; step < 2 * cycle.size(); ++step) {
    const CommandFact& command = commands[cycle[step % cycle.size()]];
    const CommandFact& next = commands[cycle[(step + 1) % cycle.size()]];
    if (!assume(facts.effectChain, command.effects, &variables, &chain, budget)) return true;
    selectedStrings(*facts.tree, *facts.synonyms, variables, Overlays::kByCondition, command.line,
                    scratch, budget, &offsets);
    if (std::find(offsets.begin(), offsets.end(), next.offset) == offsets.end() ||
        !holdsWith(facts.conditionChain, next.conditions, variables)) {
      return false;
    }
  }
  return true;
}

// False when the command's line cannot lead to the action that holds it: a
// key on the way there (other than "") is no word of the line nor any
// word's synonym. A quick test before matching under overlays.
bool mayReach(const Facts& facts, const CommandFact& command, WorkBudget& budget) {
  const std::string_view line = cutTypedLine(command.line);
  std::unordered_set<std::string> words;
  for (const std::string& word : tokenizeInput(line)) {
    for (std::string& variant : buildVariants(*facts.synonyms, word)) {
      words.insert(std::move(variant));
    }
  }
  const std::vector<std::string_view> keys = facts.paths.keysBelowTop(command.path);
  budget.charge(words.size() + keys.size());
  for (const std::string_view key : keys) {
    if (key.empty()) continue;
    if (words.count(std::string(key)) == 0) return false;
  }
  return true;
}

// The conditions of the chain that ends at step, as "a=1 and b=2 hold".
std::string conditionsText(const Facts& facts, std::size_t step) {
  std::vector<std::size_t> steps;
  for (; step != 0; step = facts.conditionChain[step].before) steps.push_back(step);
  std::reverse(steps.begin(), steps.end());
  // Overlays may nest deep: the outermost few are named.
  const std::size_t named = steps.size() <= 4 ? steps.size() : 3;
  std::string joined;
  for (std::size_t i = 0; i < named; ++i) {
    if (!joined.empty()) joined += " and ";
    const Assignment& condition = facts.conditionChain[steps[i]];
    joined += assignmentText(condition.name, condition.value);
  }
  if (named < steps.size()) joined += " and " + std::to_string(steps.size() - named) + " more";
  return joined + (steps.size() == 1 ? " holds" : " hold");
}

}  // namespace

void checkCommandLoops(const Facts& facts, Report& report) {
  if (facts.commands.empty()) return;
  const CommandTree& tree = *facts.tree;
  const SynonymTable& synonyms = *facts.synonyms;
  MatchScratch scratch;
  // The lines are matched under a few assumed variables: of a node with
  // many overlays, as a room per overlay, only those that may hold are tested.
  OverlayIndex overlayIndex;
  scratch.overlayIndex = &overlayIndex;
  std::vector<const Assignment*> chain;
  // One budget for all the lines, so that the search stays bounded however
  // many c: directives the game holds.
  WorkBudget budget;
  for (const CommandFact& command : facts.commands) {
    if (budget.exhausted()) {
      report.add(Severity::kNote, command.offset, command.path,
                 "the search for command loops stops here, having spent the work that thicket"
                 " allows one typed line; this and later c: lines are not examined",
                 "check-limit");
      break;
    }
    static const VariableTable kNoVariables;
    if (selectsActionAt(tree, synonyms, kNoVariables, Overlays::kNone, command.line,
                        command.offset, scratch, budget)) {
      report.add(Severity::kWarning, command.offset, command.path,
                 [&command] {
                   return "the line " + quoteText(command.line) +
                          " of this c: directive selects the action that holds it, so it runs"
                          " itself until the nesting limit stops it";
                 },
                 "command-loop");
      continue;
    }
    if (command.conditions == 0 || !mayReach(facts, command, budget)) continue;
    // Under overlays: with their conditions taken as true, and the s:
    // directives before the line in its action carried out.
    VariableTable variables;
    if (!assume(facts.conditionChain, command.conditions, &variables, &chain, budget)) continue;
    // Two conditions on one name that differ: the action is never selected.
    bool contradicts = false;
    for (const Assignment* step : chain) {
      contradicts = contradicts || *variables.find(step->name) != step->value;
    }
    if (contradicts ||
        !assume(facts.effectChain, command.effects, &variables, &chain, budget)) {
      continue;
    }
    if (selectsActionAt(tree, synonyms, variables, Overlays::kByCondition, command.line,
                        command.offset, scratch, budget)) {
      report.add(Severity::kWarning, command.offset, command.path,
                 [&facts, &command] {
                   return "while " + conditionsText(facts, command.conditions) + ", the line " +
                          quoteText(command.line) +
                          " of this c: directive selects the action that holds it, so it runs"
                          " itself until the nesting limit stops it";
                 },
                 "command-loop");
    }
  }
}

void checkCommandCycles(const Facts& facts, Report& report) {
  const std::vector<CommandFact>& commands = facts.commands;
  if (commands.size() < 2) return;
  const CommandTree& tree = *facts.tree;
  const SynonymTable& synonyms = *facts.synonyms;
  std::unordered_map<std::size_t, std::size_t> commandAt;
  for (std::size_t i = 0; i < commands.size(); ++i) commandAt.emplace(commands[i].offset, i);
  // next[i]: the other c: directives in the action that command i's line
  // selects, with no overlay active or with its own overlays' conditions.
  std::vector<std::vector<std::size_t>> next(commands.size());
  MatchScratch scratch;
  OverlayIndex overlayIndex;
  scratch.overlayIndex = &overlayIndex;
  std::vector<const Assignment*> chain;
  std::vector<std::size_t> offsets;
  // Its own budget, as large as the one of the direct loops: past it, the
  // remaining lines lead nowhere for this search.
  WorkBudget budget;
  // The edges found only with another place's overlays assumed: a cycle
  // through one is played through before it is reported.
  std::set<std::pair<std::size_t, std::size_t>> assumedEdges;
  const auto follow = [&](std::size_t from, bool assumed = false) {
    for (const std::size_t offset : offsets) {
      const auto to = commandAt.find(offset);
      if (to == commandAt.end() || to->second == from) continue;
      next[from].push_back(to->second);
      if (assumed) assumedEdges.emplace(from, to->second);
    }
  };
  // The c: directives inside overlays by the first key of their path: a
  // line that holds that word may reach them while their overlays hold.
  std::map<std::string_view, std::vector<std::size_t>> byFirstKey;
  for (std::size_t j = 0; j < commands.size(); ++j) {
    if (commands[j].conditions == 0) continue;
    const std::vector<std::string_view> keys = facts.paths.keysBelowTop(commands[j].path);
    if (!keys.empty() && !keys.back().empty()) byFirstKey[keys.back()].push_back(j);
  }
  std::set<std::size_t> triedConditions;
  // Reused from line to line: a long line's words are not made anew.
  WordList words;
  VariantList variants;
  for (std::size_t i = 0; i < commands.size() && !budget.exhausted(); ++i) {
    const CommandFact& command = commands[i];
    static const VariableTable kNoVariables;
    selectedStrings(tree, synonyms, kNoVariables, Overlays::kNone, command.line, scratch,
                    budget, &offsets);
    follow(i);
    VariableTable variables;
    const bool own = assume(facts.conditionChain, command.conditions, &variables, &chain, budget) &&
                     assume(facts.effectChain, command.effects, &variables, &chain, budget);
    if (!own) continue;
    if (command.conditions != 0) {
      selectedStrings(tree, synonyms, variables, Overlays::kByCondition, command.line, scratch,
                      budget, &offsets);
      follow(i);
    }
    // The line may also reach a c: in the overlays of another place, when
    // they can hold together with this one's: as a command of the plain tree
    // that names a word which a room's overlay holds.
    triedConditions.clear();
    tokenizeInto(cutTypedLine(command.line), &words);
    for (const std::string& word : words) {
      buildVariantsInto(synonyms, word, &variants);
      for (const std::string& variant : variants) {
        const auto targets = byFirstKey.find(variant);
        if (targets == byFirstKey.end()) continue;
        for (const std::size_t j : targets->second) {
          const std::size_t conditions = commands[j].conditions;
          if (j == i || conditions == command.conditions ||
              !triedConditions.insert(conditions).second) {
            continue;
          }
          // Its own conditions and the s: before it stand over the others'.
          VariableTable together;
          if (!assume(facts.conditionChain, conditions, &together, &chain, budget) ||
              !assume(facts.conditionChain, command.conditions, &together, &chain, budget) ||
              !assume(facts.effectChain, command.effects, &together, &chain, budget) ||
              !holdsWith(facts.conditionChain, conditions, together)) {
            continue;
          }
          selectedStrings(tree, synonyms, together, Overlays::kByCondition, command.line,
                          scratch, budget, &offsets);
          follow(i, true);
        }
      }
    }
  }
  // Each cycle is found from its first member: a breadth-first search over
  // the later members finds the shortest way back.
  const std::vector<std::size_t> component = strongComponents(next);
  std::vector<std::size_t> cameFrom(commands.size());
  std::vector<std::size_t> visited(commands.size(), commands.size());
  // The searches together follow at most this many steps.
  constexpr std::size_t kMaxSteps = 10000000;
  std::size_t steps = 0;
  for (std::size_t first = 0; first < commands.size(); ++first) {
    if (component[first] == kNoComponent) continue;
    if (steps > kMaxSteps) {
      report.add(Severity::kNote, commands[first].offset, commands[first].path,
                 "the search for command loops through several actions stops here, having"
                 " followed " + std::to_string(kMaxSteps) +
                     " steps from line to action; this and later c: lines are not examined",
                 "check-limit");
      break;
    }
    std::vector<std::size_t> queue{first};
    visited[first] = first;
    bool closed = false;
    for (std::size_t at = 0; at < queue.size() && !closed; ++at) {
      steps += next[queue[at]].size() + 1;
      for (const std::size_t to : next[queue[at]]) {
        if (to == first) {
          cameFrom[first] = queue[at];
          closed = true;
          break;
        }
        if (to < first || visited[to] == first || component[to] != component[first]) continue;
        visited[to] = first;
        cameFrom[to] = queue[at];
        queue.push_back(to);
      }
    }
    if (!closed) continue;
    std::vector<std::size_t> cycle;
    for (std::size_t member = cameFrom[first]; member != first; member = cameFrom[member]) {
      cycle.push_back(member);
    }
    std::reverse(cycle.begin(), cycle.end());
    // The overlays around all of them must be able to hold at once.
    std::map<std::string_view, std::string_view> held;
    bool together = true;
    std::string conditions;
    std::size_t conditionCount = 0;
    cycle.insert(cycle.begin(), first);
    for (std::size_t member : cycle) {
      for (std::size_t step = commands[member].conditions; step != 0 && together;
           step = facts.conditionChain[step].before) {
        const Assignment& condition = facts.conditionChain[step];
        const auto entry = held.emplace(condition.name, condition.value);
        together = entry.first->second == condition.value;
        if (entry.second && ++conditionCount <= 3) {
          conditions += (conditions.empty() ? "" : " and ") +
                        assignmentText(condition.name, condition.value);
        }
      }
    }
    if (!together) continue;
    bool assumed = false;
    for (std::size_t k = 0; k < cycle.size(); ++k) {
      assumed = assumed || assumedEdges.count({cycle[k], cycle[(k + 1) % cycle.size()]}) != 0;
    }
    if (assumed && !playsRound(facts, cycle, held, scratch, budget)) continue;
    if (conditionCount > 3) conditions += " and " + std::to_string(conditionCount - 3) + " more";
    const CommandFact& command = commands[first];
    std::vector<std::size_t> related;
    for (std::size_t k = 1; k < cycle.size(); ++k) related.push_back(commands[cycle[k]].offset);
    report.add(Severity::kWarning, command.offset, command.path,
               [&report, &commands, &command, cycle = std::move(cycle),
                conditions = std::move(conditions), conditionCount] {
                 std::string detail =
                     conditionCount == 0
                         ? std::string()
                         : "while " + conditions + (conditionCount == 1 ? " holds, " : " hold, ");
                 detail += "the line " + quoteText(command.line) +
                           " of this c: directive starts a loop through the c: " +
                           (cycle.size() == 2 ? "directive" : "directives") + " at ";
                 // The members after this one, at most a few by place.
                 const std::size_t shown = std::min<std::size_t>(cycle.size(), 5);
                 for (std::size_t k = 1; k < shown; ++k) {
                   detail += (k == 1 ? "" : k + 1 == cycle.size() ? " and " : ", ") +
                             report.lineAndColumn(commands[cycle[k]].offset);
                 }
                 if (shown < cycle.size()) {
                   detail += " and " + std::to_string(cycle.size() - shown) + " more";
                 }
                 return detail +
                        ", back to the action that holds this one, so they run each other until"
                        " the nesting limit stops them";
               },
               "command-loop");
    report.relate(std::move(related));
  }
}

void checkCommandsBeforeSets(const Facts& facts, Report& report) {
  // Per word key: the conditions name=value of the overlays around it that
  // are known, the innermost for each name.
  std::unordered_map<std::string_view, std::set<std::pair<std::string_view, std::string_view>>>
      keyGuards;
  if (!facts.commands.empty()) {
    for (const MemberFact& member : facts.members) {
      const std::string_view key = facts.paths.key(member.path);
      if (key.empty() || member.condition == 0) continue;
      auto& guards = keyGuards[key];
      std::set<std::string_view> named;
      for (std::size_t step = member.condition; step != 0;
           step = facts.conditionChain[step].before) {
        const Assignment& condition = facts.conditionChain[step];
        if (condition.known && named.insert(condition.name).second) {
          guards.emplace(condition.name, condition.value);
        }
      }
    }
  }
  // The guards of the keys that a line's words meet, one set per key: a word
  // such as "look" that every room holds meets a guard per room, so the sets
  // are asked rather than gathered into one for each line.
  std::vector<const std::set<std::pair<std::string_view, std::string_view>>*> met;
  for (const CommandFact& command : facts.commands) {
    met.clear();
    for (const std::string& word : tokenizeInput(cutTypedLine(command.line))) {
      for (const std::string& variant : buildVariants(*facts.synonyms, word)) {
        const auto it = keyGuards.find(variant);
        if (it != keyGuards.end() && !it->second.empty()) met.push_back(&it->second);
      }
    }
    if (met.empty()) continue;
    const auto guarded = [&met](const SetFact& set) {
      return std::any_of(met.begin(), met.end(), [&set](const auto* guards) {
        return guards->count({set.name, set.value}) != 0;
      });
    };
    for (std::size_t i = command.laterSets;
         i < facts.sets.size() && facts.sets[i].action == command.action; ++i) {
      const SetFact& set = facts.sets[i];
      if (!set.literal || !guarded(set)) continue;
      report.add(Severity::kWarning, command.offset, command.path,
                 [&report, &command, &set] {
                   return "this c: runs the line " + quoteText(command.line) +
                          " before the s: at " + report.lineAndColumn(set.offset) + " sets " +
                          assignmentText(set.name, set.value) +
                          ", so the line is matched while " + quoteText(set.name) +
                          " holds its old value and the overlay for " +
                          assignmentText(set.name, set.value) +
                          " takes no part; put the s: before the c:";
                 },
                 "command-before-set");
      report.relate({set.offset});
      break;
    }
  }
}

void checkCommandWords(const Facts& facts, Report& report) {
  // The keys that a line's path starts with: of the tree and its overlays.
  std::set<std::string_view> firstKeys;
  bool gathered = false;
  // Reused from line to line: a long line's words are not made anew.
  WordList words;
  VariantList variants;
  for (const TextFact& text : facts.texts) {
    if (text.letter != kCommandLetter) continue;
    const std::string_view line = cutTypedLine(text.body());
    const std::string_view written = line.substr(0, line.find('%'));
    tokenizeInto(written, &words);
    if (words.empty()) continue;
    if (!gathered) {
      for (const MemberFact& member : facts.members) {
        if (facts.paths.topKey(member.path) != "game") continue;
        const std::vector<std::string_view> keys = facts.paths.keysBelowTop(member.path);
        if (!keys.empty() && !keys.back().empty()) firstKeys.insert(keys.back());
      }
      gathered = true;
    }
    bool known = false;
    for (const std::string& word : words) {
      buildVariantsInto(*facts.synonyms, word, &variants);
      for (const std::string& variant : variants) {
        known = known || firstKeys.count(variant) != 0;
      }
    }
    if (known) continue;
    // Such lines are few: the nearest key is looked for at once, while the
    // keys are at hand.
    std::string_view nearest;
    std::size_t distance = 3;
    for (const std::string& word : words) {
      for (const std::string_view key : firstKeys) {
        const std::size_t limit = key.size() <= 4 ? 1 : 2;
        const std::size_t edits = editDistance(word, key, limit);
        if (edits <= limit && edits < distance) {
          nearest = key;
          distance = edits;
        }
      }
    }
    // Before a reference the words may be meant to lead up to what it
    // brings: only a near miss is told.
    const bool referenced = written.size() < line.size();
    if (referenced && nearest.empty()) continue;
    std::string message = "no word that starts a command stands in the line " + quoteText(line) +
                          " of this c: directive";
    message += referenced ? " before its first %, so only the words its references bring can"
                            " reach an action"
                          : ", so it reaches no action but a default";
    if (!nearest.empty()) message += "; did you mean " + quoteText(nearest) + "?";
    report.add(Severity::kWarning, text.offset(), text.path,
               [message = std::move(message)] { return message; }, "unknown-command-word");
  }
}

}  // namespace thicket::check
