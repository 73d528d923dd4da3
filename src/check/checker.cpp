/*
 * Runs every check over facts collected once from a loaded game, and draws the state map of one
 * variable. checkGame builds the Facts and a Report and passes both to each check in turn; the
 * report then returns the findings. checkGameBytes loads bytes as play does and turns a load
 * failure into a single finding. stateMap gathers a variable's values and moves from the same
 * Facts and hands them to mapDot.
 */
#include "check/checker.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "check/checks.h"
#include "check/facts.h"
#include "check/report.h"
#include "check/states.h"
#include "check/text_scan.h"
#include "game/game.h"

namespace thicket::check {

std::vector<Finding> checkGame(const Game& game) {
  const Facts facts = collectFacts(game);
  Report report(facts.paths, game.text());
  // Findings at one place come in the order of the checks.
  for (const auto check :
       {checkSeparators, checkRepeatedKeys, checkTopLevelMembers, checkKeyWords,
        checkUntypablePaths, checkAbsentMembers, checkDefaultMembers, checkMovesLimit, checkSetBlanks,
        checkDirectives, checkActionObjects, checkWideLayout, checkUnpairedPercent, checkConditionForms,
        checkSynonyms, checkVariables, checkTestedValues, checkStates, checkCommandLoops,
        checkCommandCycles, checkSubstituteKeys, checkNearTestedValues,
        checkCommandsBeforeSets, checkCommandWords}) {
    // Each check reads the shared facts and adds its findings to the one report.
    check(facts, report);
  }
  return report.findings();
}

Finding loadErrorFinding(const std::string& message) {
  // Trailing CR and LF are stripped. A message made only of line ends becomes "".
  const std::size_t last = message.find_last_not_of("\r\n");
  return Finding{Severity::kError, kNoOffset,
                 last == std::string::npos ? std::string() : message.substr(0, last + 1),
                 "load-error"};
}

std::vector<Finding> checkGameBytes(std::string_view bytes) {
  Game game;
  std::string message;
  // kKeep keeps the tree's links to the text, which checkGame requires so that offsets point into
  // bytes.
  if (!game.loadBytes(bytes, &message, Game::Text::kKeep)) return {loadErrorFinding(message)};
  return checkGame(game);
}

bool stateMap(const Game& game, const std::string& variable, std::string* dot) {
  const Facts facts = collectFacts(game);
  const PathTable& paths = facts.paths;
  const std::vector<Move>& moves = facts.moves.movesOf(variable);
  ValueSet values;
  // The end action's moves happen once play is over.
  const auto atEnd = [&paths](const Move& move) { return paths.topKey(move.path) == "end"; };
  for (const Move& move : moves) {
    if (atEnd(move)) continue;
    // A move that may run from any state adds only its target value.
    if (!move.fromAny) values.insert(move.from);
    values.insert(move.to);
  }
  for (const WrittenValue& test : facts.tested) {
    if (test.name == variable) values.insert(facts.moves.canonical(test.value));
  }
  // When neither an s: nor a condition names the variable, *dot is left untouched.
  if (values.empty()) return false;
  // Only the head of a long label is kept: the rest is counted.
  const auto addWord = [](std::string_view word, MapEdge* edge) {
    if (word.empty()) return;
    // blank is 1 unless the label is still empty. room is the number of bytes still free below
    // kQuotedBytes + 1, floored at 0 by the min. Only room minus the blank is appended, but
    // labelSize grows by the whole word plus the blank. Once the label is full, words are counted
    // without being written.
    const std::size_t blank = edge->labelSize == 0 ? 0 : 1;
    const std::size_t room = kQuotedBytes + 1 - std::min(kQuotedBytes + 1, edge->label.size());
    if (blank != 0 && room != 0) edge->label += ' ';
    edge->label.append(word.substr(0, room > blank ? room - blank : 0));
    edge->labelSize += blank + word.size();
  };
  // The labels of the nodes above s: directives, each made once from the one
  // above it, however deep the tree and however many s: below.
  std::unordered_map<PathId, MapEdge> labels;
  // The top node starts with an empty label, so the upward walk in labelOf can end there.
  labels.emplace(PathTable::kTop, MapEdge{});
  const auto labelOf = [&](PathId path) -> const MapEdge& {
    std::vector<PathId> chain;
    PathId known = path;
    // This collects the unlabelled ancestors, nearest first, until it reaches a node that is
    // already labelled.
    for (; labels.count(known) == 0; known = paths.parent(known)) chain.push_back(known);
    // Going back down from the top, each label is the one above it plus this node's word, and it
    // is cached for later moves.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      MapEdge label = labels.at(known);
      addWord(paths.word(*it), &label);
      known = *it;
      labels.emplace(known, std::move(label));
    }
    // References into an unordered_map stay valid across later emplaces, but the caller copies at
    // once anyway.
    return labels.at(path);
  };
  std::vector<MapEdge> edges;
  for (const Move& move : moves) {
    if (atEnd(move)) continue;
    MapEdge edge{MapEdge::From::kValue, move.from, move.to, std::string(), 0};
    // Start-action edges keep an empty label.
    if (paths.topKey(move.path) == "start") {
      edge.kind = MapEdge::From::kStart;
    } else {
      // A label joins the words of the nodes above the move with the move's own word: "go b" in
      // the map test.
      const MapEdge& above = labelOf(paths.parent(move.path));
      edge.label = above.label;
      edge.labelSize = above.labelSize;
      addWord(paths.word(move.path), &edge);
      if (move.fromAny) edge.kind = MapEdge::From::kAny;
    }
    edges.push_back(std::move(edge));
  }
  *dot = mapDot(variable, values, facts.moves.reachable(variable), edges);
  return true;
}

}  // namespace thicket::check
