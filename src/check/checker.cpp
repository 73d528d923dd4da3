#include "check/checker.h"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "check/authoring.h"
#include "check/command_loop.h"
#include "check/source_scan.h"
#include "check/spelling.h"
#include "check/states.h"
#include "check/text_scan.h"
#include "check/values.h"
#include "console/console.h"
#include "console/escape.h"
#include "game/normalize.h"
#include "game/tree_shape.h"
#include "vars/condition.h"
#include "vars/variable_table.h"

namespace {

const char* kindName(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return "null";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return "a number";
    case Json::stringValue:
      return "a text";
    case Json::booleanValue:
      return "a boolean";
    case Json::arrayValue:
      return "an array";
    case Json::objectValue:
      return "an object";
  }
  return "a value";
}

std::size_t offsetOf(const Json::Value& value) {
  return static_cast<std::size_t>(value.getOffsetStart());
}

const Json::Value* member(const Json::Value& object, const std::string& key) {
  return object.isObject() ? object.find(key.data(), key.data() + key.size()) : nullptr;
}

// The directives with a meaning, as "s:, p:, c: and e:".
std::string directiveNames() {
  std::string names;
  const std::size_t count = sizeof kDirectiveLetters - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? " and " : ", ";
    names += kDirectiveLetters[i];
    names += ':';
  }
  return names;
}

// name=value, with control bytes escaped; a long name or value is quoted as
// quoteText quotes it.
std::string assignmentText(std::string_view name, std::string_view value) {
  const auto part = [](std::string_view text) {
    return text.size() > kQuotedBytes ? quoteText(text) : escapeForDisplay(text);
  };
  return part(name) + "=" + part(value);
}

bool isScalar(const Json::Value& value) { return !value.isArray() && !value.isObject(); }

std::string delimiterIn(std::string_view text) {
  return quoteText(std::string(1, text[findDelimiter(text)]));
}

// Member paths such as game/open/door or synonyms[0]/subs[1], stored once:
// each path is its last step and the id of the path above it, so a deep
// path under long keys costs one step, and its text is built only for a
// finding that is written.
class PathTable {
 public:
  using Id = std::size_t;
  // The empty path: the top of the file.
  static constexpr Id kTop = 0;

  PathTable() { steps_.push_back(Step{kTop, kTop, nullptr, 0}); }

  // The member key of the object at parent. key must outlive the table; the
  // document's own keys and literals do.
  Id member(Id parent, std::string_view key) {
    steps_.push_back(Step{parent, topOf(parent), key.data(), key.size()});
    return steps_.size() - 1;
  }
  Id element(Id parent, Json::ArrayIndex index) {
    steps_.push_back(Step{parent, topOf(parent), nullptr, index});
    return steps_.size() - 1;
  }

  Id parent(Id id) const { return steps_[id].parent; }

  // Names the overlay at id, a "*status*" member or an element of one, by
  // its condition, which must outlive the table.
  void nameOverlay(Id id, std::string_view condition) { overlays_.emplace(id, condition); }

  // The step's key when it is a word that a line must hold to reach the
  // path's value: a key below the top-level member, neither "" nor
  // "*status*". Else "".
  std::string_view word(Id id) const {
    const Step& step = steps_[id];
    if (step.key == nullptr || step.parent == kTop) return std::string_view();
    const std::string_view key(step.key, step.size);
    return key == "*status*" ? std::string_view() : key;
  }

  // Keys as they are ("" for the empty key) with control bytes escaped,
  // joined by "/"; elements as [N]; an overlay with a text condition as
  // [condition] in place of "*status*" and its index. A long key or
  // condition is quoted as quoteText quotes it, and a path of more than
  // kPathSteps steps shows its first and last ones around "...", so that the
  // text stays short.
  std::string text(Id id) const {
    std::vector<Id> chain;
    for (; id != kTop; id = steps_[id].parent) chain.push_back(id);
    std::reverse(chain.begin(), chain.end());
    if (chain.size() > kPathSteps) {
      chain.erase(chain.begin() + kPathHead, chain.end() - (kPathSteps - kPathHead - 1));
      chain.insert(chain.begin() + kPathHead, kTop);
    }
    const auto shown = [](std::string_view text) {
      return text.size() > kQuotedBytes ? quoteText(text) : escapeForDisplay(text);
    };
    std::string path;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const Id step = chain[i];
      const Step& at = steps_[step];
      // An overlay: the "*status*" member itself, or it and the element after.
      const Id overlay =
          overlays_.count(step) != 0 || i + 1 == chain.size() ? step : chain[i + 1];
      const auto condition = overlays_.find(overlay);
      if (step != kTop && at.key != nullptr &&
          std::string_view(at.key, at.size) == "*status*" && condition != overlays_.end() &&
          (overlay == step || steps_[overlay].parent == step)) {
        if (!path.empty()) path += '/';
        path += "[" + shown(condition->second) + "]";
        if (overlay != step) ++i;
        continue;
      }
      if (step != kTop && at.key == nullptr) {
        path += "[" + std::to_string(at.size) + "]";
        continue;
      }
      if (!path.empty()) path += '/';
      const std::string_view key(at.key, at.size);
      if (step == kTop) {
        path += "...";
      } else if (key.empty()) {
        path += "\"\"";
      } else {
        path += key.size() > kQuotedBytes ? quoteText(key) : escapeForDisplay(key);
      }
    }
    return path;
  }

  // The top-level member that the path starts at ("" for the top itself).
  std::string_view topKey(Id id) const {
    const Step& top = steps_[steps_[id].top];
    return id == kTop ? std::string_view() : std::string_view(top.key, top.size);
  }

  // The keys on the path, innermost first, without the top-level member: the
  // words a line must hold to reach the path's value.
  std::vector<std::string_view> keysBelowTop(Id id) const {
    std::vector<std::string_view> keys;
    for (; id != kTop; id = steps_[id].parent) {
      const Step& step = steps_[id];
      if (step.key != nullptr && step.parent != kTop) keys.emplace_back(step.key, step.size);
    }
    return keys;
  }

 private:
  // The step of the top-level member that a path below parent starts at.
  Id topOf(Id parent) const { return parent == kTop ? steps_.size() : steps_[parent].top; }

  struct Step {
    Id parent;
    Id top;            // the path's first step: its top-level member
    const char* key;   // null for an array element
    std::size_t size;  // the key's length, or the element's index
  };
  std::vector<Step> steps_;
  std::unordered_map<Id, std::string_view> overlays_;
};

using PathId = PathTable::Id;

std::string_view keyOf(const Json::Value::const_iterator& it) {
  const char* end = nullptr;
  const char* begin = it.memberName(&end);
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// A variable read or set by one text of the game.
struct VariableUse {
  std::string name;
  std::size_t offset;
  PathId path;
};

// Assignments known to hold where a text stands: the conditions of the
// overlays around it, and the s: directives before it in its action. Stored
// once as steps, each with the id of the step before it (0: none). The views
// point into the document.
struct Assignment {
  std::size_t before;
  std::string_view name;
  std::string_view value;
  bool known;  // false when the name or the value comes from references or the player
};

// A c: directive whose line holds no variable reference.
struct CommandDirective {
  std::string line;
  std::size_t offset;
  PathId path;
  std::size_t conditions;  // the innermost overlay condition around it, in conditions_
  std::size_t effects;     // the last s: before it in its action, in effects_
  std::size_t action;      // the run of its root action, counted from 1
  std::size_t laterSets;   // the first of actionSets_ that comes after it
};

// An s: directive whose name is written out, with the run of the root action
// that holds it; value is null when it is not written out either.
struct ActionSet {
  std::string_view name;
  std::string_view value;
  bool literal;
  std::size_t offset;
  std::size_t action;
};

// A word key, at its first place in the tree.
struct KeySite {
  std::size_t offset;
  PathId path;
};

// A condition name=value whose name and value are written out, as views into
// the document.
struct TestedValue {
  std::string_view name;
  std::string_view value;
  std::size_t offset;
  PathId path;
};

// A finding whose message is written only if the finding is shown.
struct PendingFinding {
  Severity severity;
  std::size_t offset;
  const char* code;
  std::function<std::string()> message;
};

class Checker {
 public:
  Checker(const std::string& text, const Json::Value& document, const SynonymTable& synonyms)
      : text_(text), lines_(text), document_(document), synonyms_(synonyms) {
    for (const auto& entry : synonyms) {
      synonymWords_.insert(entry.second);
      canonicalOf_.emplace(entry.first, entry.second);
      // The shortest substitute that a typed line can hold whole.
      const std::string_view substitute = entry.first;
      if (cutTypedLine(substitute).size() < substitute.size()) continue;
      const auto shortest = shortestSubstitute_.emplace(entry.second, substitute).first;
      if (substitute.size() < shortest->second.size()) shortest->second = substitute;
    }
    conditions_.push_back(Assignment{0, "", "", true});
    effects_.push_back(Assignment{0, "", "", true});
  }

  std::vector<Finding> run();
  // The state machine of variable as a DOT graph; false when no s: directive
  // and no condition names it.
  bool stateMap(std::string_view variable, std::string* dot);

 private:
  void checkKeys();
  void walkTopLevel();
  void walkNode(const Json::Value& node, PathId path, bool overlay);
  void walkOverlays(const Json::Value& status, PathId path);
  void walkOverlay(const Json::Value& overlay, PathId path);
  void checkCondition(const Json::Value& overlay, PathId path);
  // An action that a command, start or end holds: a run of its own.
  void walkRootAction(const Json::Value& action, PathId path);
  void walkAction(const Json::Value& action, PathId path);
  void checkText(const Json::Value& value, PathId path);
  void noteSet(std::string_view body, std::size_t offset, PathId path);
  void checkValues();
  void checkStates();
  // The value of name where the walk stands in its action, or null when any
  // value may be held there.
  const std::string_view* currentValue(std::string_view name) const;
  // Fills *variables with the assignments of the chain that ends at step, in
  // order; false when one of them is not known or two contradict.
  bool assume(const std::vector<Assignment>& steps, std::size_t step, VariableTable* variables,
              std::vector<const Assignment*>* chain, WorkBudget& budget) const;
  std::string conditionsText(std::size_t step) const;
  // False when the command's line cannot lead to the action that holds it:
  // a key on the way there (other than "" and "*status*") is no word of the
  // line nor any word's synonym. A quick test before matching under overlays.
  bool mayReach(const CommandDirective& command, WorkBudget& budget) const;
  void noteReads(const TextReferences& references, std::size_t offset, PathId path);
  void checkSynonyms();
  void checkVariables();
  void checkCommandLoops();
  // c: lines that run each other through several actions.
  void checkCommandCycles();
  // Keys that are substitutes of the synonym table, and entries written the
  // wrong way round.
  void checkSubstituteKeys();
  void checkNearTestedValues();
  void checkCommandsBeforeSets();
  void checkPrintedText(std::string_view text, std::size_t offset, PathId path);
  void checkReservedWord(std::string_view key, const Json::Value& value, PathId path);
  // Adds key's shortest typed word to typedLine_, and says when the line that
  // reaches it no longer survives the console's cut.
  void typeWord(std::string_view key, const Json::Value& value, PathId path);
  std::vector<Finding> writeFindings();

  // Where a member's key stands, found through its value; else the value's
  // own place.
  std::size_t keyOffset(const Json::Value& value) const;
  std::string lineAndColumn(std::size_t offset) const;
  // Records a finding. Most are never written past the cap on each code, so
  // a message that quotes the game is built only for a finding that is:
  // message is then a callable, and what it captures must outlive run().
  template <typename Message, typename = std::enable_if_t<std::is_invocable_v<Message>>>
  void add(Severity severity, std::size_t offset, Message message, const char* code) {
    pending_.push_back(PendingFinding{severity, offset, code, std::move(message)});
  }
  // A finding whose message is "PATH: detail".
  template <typename Detail, typename = std::enable_if_t<std::is_invocable_v<Detail>>>
  void add(Severity severity, std::size_t offset, PathId path, Detail detail, const char* code) {
    pending_.push_back(PendingFinding{
        severity, offset, code,
        [this, path, detail = std::move(detail)] { return paths_.text(path) + ": " + detail(); }});
  }
  // A finding whose detail is a fixed text.
  void add(Severity severity, std::size_t offset, PathId path, std::string detail,
           const char* code) {
    add(severity, offset, path, [detail = std::move(detail)] { return detail; }, code);
  }

  const std::string& text_;
  const LineIndex lines_;
  const Json::Value& document_;
  const SynonymTable& synonyms_;
  PathTable paths_;
  // Views of the synonym table's words and of the document's keys.
  std::unordered_set<std::string_view> synonymWords_;
  std::unordered_map<std::string_view, std::string_view> shortestSubstitute_;
  std::unordered_map<std::string_view, std::string_view> canonicalOf_;
  // The keys that are substitutes, at their first place.
  std::map<std::string_view, KeySite> substituteKeys_;
  // Per word key: the conditions name=value of the overlays around it.
  std::unordered_map<std::string_view, std::set<std::pair<std::string_view, std::string_view>>>
      keyGuards_;
  std::vector<ActionSet> actionSets_;
  std::size_t rootAction_ = 0;
  std::vector<TestedValue> setValues_;
  // The shortest line a player can type to reach the node being walked: its
  // words joined by blanks, at most Console::kLineBufferSize bytes of it,
  // and the length of the whole.
  std::string typedLine_;
  std::size_t typedLength_ = 0;
  std::unordered_set<std::string_view> treeKeys_;
  std::unordered_map<std::size_t, std::size_t> keyAtValue_;
  // The word of each synonym entry, lower-cased.
  std::vector<std::string> entryWords_;
  std::vector<VariableUse> reads_;
  std::vector<VariableUse> sets_;
  std::vector<CommandDirective> commands_;
  std::vector<PendingFinding> pending_;
  // The objects as written, which findings about keys point into.
  std::vector<ObjectSite> objects_;
  AssignableValues assignable_;
  std::vector<TestedValue> tested_;
  std::vector<Assignment> conditions_;
  std::vector<Assignment> effects_;
  std::size_t condition_ = 0;  // the innermost overlay around the walk, in conditions_
  std::size_t effect_ = 0;     // the last s: of the action being walked, in effects_
  StateMoves moves_;
  bool movesCapped_ = false;
  // The values that the overlays around the walk require, by name.
  std::unordered_map<std::string_view, std::string_view> guards_;
  // The values that the s: directives before the walk in its action gave.
  std::unordered_map<std::string_view, std::string_view> actionValues_;
  // A c: stands before the walk in its action: it may have changed anything.
  bool afterCommand_ = false;
};

std::vector<Finding> Checker::run() {
  checkKeys();
  walkTopLevel();
  checkSynonyms();
  checkVariables();
  checkValues();
  checkStates();
  checkCommandLoops();
  checkCommandCycles();
  checkSubstituteKeys();
  checkNearTestedValues();
  checkCommandsBeforeSets();
  return writeFindings();
}

bool Checker::stateMap(std::string_view variable, std::string* dot) {
  walkTopLevel();
  const std::vector<Move>& moves = moves_.movesOf(variable);
  ValueSet values;
  // The end action's moves happen once play is over.
  const auto atEnd = [this](const Move& move) { return paths_.topKey(move.path) == "end"; };
  for (const Move& move : moves) {
    if (atEnd(move)) continue;
    if (!move.fromAny) values.insert(move.from);
    values.insert(move.to);
  }
  for (const TestedValue& test : tested_) {
    if (test.name == variable) values.insert(moves_.canonical(test.value));
  }
  if (values.empty()) return false;
  // Only the head of a long label is kept: the rest is counted.
  const auto addWord = [](std::string_view word, MapEdge* edge) {
    if (word.empty()) return;
    const std::size_t blank = edge->labelSize == 0 ? 0 : 1;
    const std::size_t room = kQuotedBytes + 1 - std::min(kQuotedBytes + 1, edge->label.size());
    if (blank != 0 && room != 0) edge->label += ' ';
    edge->label.append(word.substr(0, room > blank ? room - blank : 0));
    edge->labelSize += blank + word.size();
  };
  // The labels of the nodes above s: directives, each made once from the one
  // above it, however deep the tree and however many s: below.
  std::unordered_map<PathId, MapEdge> labels;
  labels.emplace(PathTable::kTop, MapEdge{});
  const auto labelOf = [&](PathId path) -> const MapEdge& {
    std::vector<PathId> chain;
    PathId known = path;
    for (; labels.count(known) == 0; known = paths_.parent(known)) chain.push_back(known);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      MapEdge label = labels.at(known);
      addWord(paths_.word(*it), &label);
      known = *it;
      labels.emplace(known, std::move(label));
    }
    return labels.at(path);
  };
  std::vector<MapEdge> edges;
  for (const Move& move : moves) {
    if (atEnd(move)) continue;
    MapEdge edge{MapEdge::From::kValue, move.from, move.to, std::string(), 0};
    if (paths_.topKey(move.path) == "start") {
      edge.kind = MapEdge::From::kStart;
    } else {
      const MapEdge& above = labelOf(paths_.parent(move.path));
      edge.label = above.label;
      edge.labelSize = above.labelSize;
      addWord(paths_.word(move.path), &edge);
      if (move.fromAny) edge.kind = MapEdge::From::kAny;
    }
    edges.push_back(std::move(edge));
  }
  *dot = mapDot(variable, values, moves_.reachable(variable), edges);
  return true;
}

std::vector<Finding> Checker::writeFindings() {
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const PendingFinding& a, const PendingFinding& b) {
                     return a.offset < b.offset;
                   });
  // Per code: how many are written, and where the line that counts the rest
  // stands in findings with how many it counts.
  struct Tally {
    std::size_t written = 0;
    std::size_t summary = 0;
    std::size_t left = 0;
  };
  std::map<std::string, Tally> tallies;
  std::vector<Finding> findings;
  for (const PendingFinding& pending : pending_) {
    Tally& tally = tallies[pending.code];
    if (tally.written < kMaxFindingsPerCode) {
      ++tally.written;
      findings.push_back(Finding{pending.severity, pending.offset, pending.message(),
                                 pending.code});
    } else if (tally.left++ == 0) {
      tally.summary = findings.size();
      findings.push_back(Finding{pending.severity, pending.offset, "", pending.code});
    }
  }
  for (const auto& entry : tallies) {
    const Tally& tally = entry.second;
    if (tally.left == 0) continue;
    findings[tally.summary].message =
        std::to_string(tally.left) +
        " more findings with this code, the first of them here, are not written; at most " +
        std::to_string(kMaxFindingsPerCode) + " are written for each code";
  }
  return findings;
}

std::size_t Checker::keyOffset(const Json::Value& value) const {
  const auto it = keyAtValue_.find(offsetOf(value));
  return it != keyAtValue_.end() ? it->second : offsetOf(value);
}

std::string Checker::lineAndColumn(std::size_t offset) const {
  std::size_t line = 0;
  std::size_t column = 0;
  lines_.locate(offset, &line, &column);
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void Checker::checkKeys() {
  objects_ = scanObjects(text_);
  for (const ObjectSite& object : objects_) {
    // Repeated keys: the reader keeps the last value of each.
    std::map<std::string, const MemberSite*> last;
    for (const MemberSite& site : object.members) {
      keyAtValue_[site.valueOffset] = site.keyOffset;
      const auto inserted = last.emplace(site.key, &site);
      if (!inserted.second) {
        const MemberSite* first = inserted.first->second;
        add(Severity::kWarning, site.keyOffset,
            [this, &site, first] {
              return "key " + quoteText(site.key) + " is repeated (first at " +
                     lineAndColumn(first->keyOffset) + "); the earlier value is lost";
            },
            "duplicate-key");
        inserted.first->second = &site;
      }
    }
    if (!object.normalized) continue;
    // Keys that lower-case alike: of those not already lower case, the last
    // in byte order keeps its value, as key normalization does.
    std::map<std::string, std::vector<const MemberSite*>> groups;
    for (const auto& entry : last) {
      std::string lower = entry.first;
      groups[lowercaseInPlace(lower)].push_back(entry.second);
    }
    for (const auto& group : groups) {
      if (group.second.size() < 2) continue;
      const MemberSite* winner = nullptr;  // never stays null: one key at most is lower case
      for (const MemberSite* site : group.second) {
        if (site->key != group.first) winner = site;
      }
      for (const MemberSite* site : group.second) {
        if (site == winner) continue;
        add(Severity::kWarning, site->keyOffset,
            [site, winner] {
              return "key " + quoteText(site->key) + " collides with " + quoteText(winner->key) +
                     " after lower-casing; the value of " + quoteText(winner->key) +
                     " is kept and this one is lost";
            },
            "case-collision");
      }
    }
  }
}

void Checker::walkTopLevel() {
  for (auto it = document_.begin(); it != document_.end(); ++it) {
    const std::string_view key = keyOf(it);
    if (it->isNull()) {
      add(Severity::kWarning, keyOffset(*it), paths_.member(PathTable::kTop, key),
          "the value is null, so the member counts as absent", "null-member");
    }
    if (key == "synonyms" || key == "start" || key == "end" || key == "game") continue;
    const char* meant = closeWord(key, {"synonyms", "start", "end", "game"});
    add(Severity::kWarning, keyOffset(*it), paths_.member(PathTable::kTop, key),
        "thicket reads only the top-level members \"synonyms\", \"start\", \"end\" and"
        " \"game\", so this one has no effect" +
            (meant != nullptr ? std::string("; did you mean ") + quoteText(meant) + "?"
                              : std::string()),
        "unknown-member");
  }
  if (const Json::Value* game = member(document_, "game")) {
    const PathId path = paths_.member(PathTable::kTop, "game");
    if (game->isObject()) {
      walkNode(*game, path, false);
    } else {
      walkRootAction(*game, path);
    }
  }
  for (const char* name : {"start", "end"}) {
    if (const Json::Value* action = member(document_, name)) {
      walkRootAction(*action, paths_.member(PathTable::kTop, name));
    }
  }
}

void Checker::checkReservedWord(std::string_view key, const Json::Value& value, PathId path) {
  if (key == "*if*") {
    add(Severity::kWarning, keyOffset(value), path,
        "\"*if*\" is a condition only directly inside an overlay of \"*status*\"; here it is"
        " a word key that no typed word can equal, and the members beside it are always"
        " active (move them and the condition into \"*status*\": {\"*if*\": ...})",
        "misplaced-if");
    return;
  }
  const char* meant = closeWord(key, {"*status*", "*if*"});
  add(Severity::kWarning, keyOffset(value), path,
      "the only reserved words are \"*status*\" and \"*if*\"; this key is a word that no"
      " typed word can equal" +
          (meant != nullptr ? std::string("; did you mean ") + quoteText(meant) + "?"
                            : std::string()),
      "unknown-reserved-word");
}

void Checker::walkNode(const Json::Value& node, PathId path, bool overlay) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string_view key = keyOf(it);
    const Json::Value& value = *it;
    const PathId childPath = paths_.member(path, key);
    if (key == "*status*") {
      walkOverlays(value, childPath);
      continue;
    }
    if (overlay && key == "*if*") continue;
    if (!isReservedKey(key)) treeKeys_.insert(key);
    const bool reserved = key.size() >= 2 && key.front() == '*' && key.back() == '*';
    const char* nearReserved = reserved ? nullptr : nearReservedWord(key);
    const bool misspelt = (reserved || nearReserved != nullptr) && synonymWords_.count(key) == 0;
    if (misspelt && reserved) {
      checkReservedWord(key, value, childPath);
    } else if (misspelt) {
      add(Severity::kWarning, keyOffset(value), childPath,
          std::string("no typed word can equal this key, which holds \"*\"; a reserved word"
                      " starts and ends with \"*\": did you mean ") +
              quoteText(nearReserved) + "?",
          "near-reserved-word");
    } else if (!key.empty() && findDelimiter(key) != std::string::npos &&
               synonymWords_.count(key) == 0) {
      add(Severity::kWarning, keyOffset(value), childPath,
          "no typed word can equal this key, which holds the delimiter " + delimiterIn(key) +
              ", and no synonym has it as its word",
          "untypable-key");
    }
    if (!key.empty()) {
      if (canonicalOf_.count(key) != 0 && synonymWords_.count(key) == 0) {
        substituteKeys_.emplace(key, KeySite{keyOffset(value), childPath});
      }
      for (const auto& guard : guards_) keyGuards_[key].insert(guard);
    }
    const std::size_t lineSize = typedLine_.size();
    const std::size_t lineLength = typedLength_;
    if (!key.empty()) typeWord(key, value, childPath);
    if (value.isNull()) {
      add(Severity::kWarning, keyOffset(value), childPath,
          "the value is null, so the member counts as absent", "null-member");
    } else if (value.isObject()) {
      // Under a misspelt "*status*", an "*if*" is part of the same mistake.
      walkNode(value, childPath, misspelt);
    } else {
      walkRootAction(value, childPath);
    }
    typedLine_.resize(lineSize);
    typedLength_ = lineLength;
  }
}

void Checker::typeWord(std::string_view key, const Json::Value& value, PathId path) {
  // A synonym may be shorter to type, or free of what cuts the key.
  std::string_view word = key;
  const auto substitute = shortestSubstitute_.find(key);
  if (substitute != shortestSubstitute_.end() &&
      (substitute->second.size() < key.size() || cutTypedLine(key).size() < key.size())) {
    word = substitute->second;
  }
  const bool wasWhole = cutTypedLine(typedLine_).size() == typedLine_.size();
  const std::string_view blank = typedLine_.empty() ? "" : " ";
  typedLength_ += blank.size() + word.size();
  // One byte past what the console keeps is enough to see the cut.
  for (const std::string_view part : {blank, word}) {
    const std::size_t room = Console::kLineBufferSize - typedLine_.size();
    typedLine_.append(part.substr(0, std::min(room, part.size())));
  }
  if (!wasWhole || cutTypedLine(typedLine_).size() == typedLine_.size()) return;
  const std::string kept = std::to_string(Console::kLineBufferSize - 1);
  const bool nul = word.find('\0') != std::string::npos;
  add(Severity::kWarning, keyOffset(value), path,
      [nul, kept, wordSize = word.size(), length = typedLength_,
       own = word.size() == typedLength_] {
        if (nul) {
          return std::string(
              "no typed line can reach this key: it holds a NUL byte, where thicket ends a"
              " typed line");
        }
        if (own) {
          return "no typed line can reach this key: it is " + std::to_string(wordSize) +
                 " bytes long, and thicket reads at most " + kept + " bytes of a typed line";
        }
        return "no typed line can reach this key: the shortest line that holds the words of"
               " its path is " + std::to_string(length) + " bytes long, and thicket reads at"
               " most " + kept + " bytes of a typed line";
      },
      "untypable-path");
}

void Checker::walkOverlays(const Json::Value& status, PathId path) {
  if (status.isNull()) {
    add(Severity::kWarning, keyOffset(status), path,
        "the value is null, so the member counts as absent", "null-member");
  } else if (status.isObject()) {
    walkOverlay(status, path);
  } else if (status.isArray()) {
    for (Json::ArrayIndex i = 0; i < status.size(); ++i) {
      const Json::Value& element = status[i];
      const PathId elementAt = paths_.element(path, i);
      if (element.isObject()) {
        walkOverlay(element, elementAt);
      } else {
        add(Severity::kWarning, offsetOf(element), elementAt,
            std::string("this element is ") + kindName(element) +
                ", not an overlay object, so it is never active",
            "bad-overlay");
      }
    }
  } else {
    add(Severity::kWarning, keyOffset(status), path,
        std::string("this is ") + kindName(status) +
            ", neither an overlay object nor an array of them, so the node has no overlays",
        "bad-overlay");
  }
}

void Checker::walkOverlay(const Json::Value& overlay, PathId path) {
  const Json::Value* written = member(overlay, "*if*");
  if (written != nullptr && written->isString()) {
    const char* begin = nullptr;
    const char* end = nullptr;
    written->getString(&begin, &end);
    paths_.nameOverlay(path, std::string_view(begin, static_cast<std::size_t>(end - begin)));
  }
  const std::size_t outer = condition_;
  // The overlay's condition, as an assignment that holds inside it.
  Assignment holds{outer, "", "", false};
  std::string text;
  Condition parsed;
  // A condition that is no text (a number, a boolean) holds no "=".
  if (readCondition(overlay, &text, &parsed) && text.empty() && parsed.split &&
      !parsed.substituted) {
    holds = Assignment{outer, parsed.name, parsed.value, true};
  }
  // Inside, the overlay's variable holds its value; the value it held
  // outside comes back after.
  const bool guards = holds.known;
  const std::string_view guarded = holds.name;
  bool hadGuard = false;
  std::string_view outerGuard;
  if (guards) {
    const auto it = guards_.find(guarded);
    hadGuard = it != guards_.end();
    if (hadGuard) outerGuard = it->second;
    guards_[guarded] = holds.value;
  }
  conditions_.push_back(std::move(holds));
  condition_ = conditions_.size() - 1;
  checkCondition(overlay, path);
  walkNode(overlay, path, true);
  condition_ = outer;
  if (guards) {
    if (hadGuard) {
      guards_[guarded] = outerGuard;
    } else {
      guards_.erase(guarded);
    }
  }
}

void Checker::checkCondition(const Json::Value& overlay, PathId path) {
  const Json::Value* condition = member(overlay, "*if*");
  if (condition == nullptr) {
    add(Severity::kWarning, offsetOf(overlay), path,
        "the overlay has no \"*if*\" condition, so it is never active", "bad-condition");
    return;
  }
  const PathId conditionPath = paths_.member(path, "*if*");
  if (!condition->isString()) {
    add(Severity::kWarning, keyOffset(*condition), conditionPath,
        std::string("the condition is ") + kindName(*condition) +
            ", not a text of the form name=value, so the overlay is never active",
        "bad-condition");
    return;
  }
  const std::string text = condition->asString();
  const std::size_t offset = offsetOf(*condition);
  const TextReferences references = scanReferences(text);
  // The same text where the document keeps it, which the tested values view.
  const char* begin = nullptr;
  const char* end = nullptr;
  condition->getString(&begin, &end);
  const std::string_view kept(begin, static_cast<std::size_t>(end - begin));
  noteReads(references, offset, conditionPath);
  if (references.unpairedPercent) {
    add(Severity::kWarning, offset, conditionPath,
        "the text has an unpaired \"%\"; it and what follows it stay as written",
        "unpaired-percent");
  }
  const Condition parsed = parseCondition(text);
  const std::string_view written =
      parsed.substituted ? std::string_view() : conditionOperator(kept);
  if (!written.empty()) {
    // The name before the operator is the variable the author meant to read.
    const std::string_view name =
        kept.substr(0, static_cast<std::size_t>(written.data() - kept.data()));
    reads_.push_back(VariableUse{std::string(name), offset, conditionPath});
    add(Severity::kWarning, offset, conditionPath,
        [kept, written] {
          std::string detail = "the condition " + quoteText(kept) + " is written with " +
                               quoteText(written) +
                               ", which thicket does not have: a condition is name=value and"
                               " tests only that the variable holds the value, so ";
          const std::size_t equals = kept.find('=');
          if (equals == std::string_view::npos) {
            return detail + "this one holds no \"=\" and the overlay is never active";
          }
          const std::string_view name = kept.substr(0, equals);
          const std::string_view value = kept.substr(equals + 1);
          detail += "this one tests whether " + quoteText(name) + " holds " + quoteText(value);
          if (written == "==") {
            detail +=
                "; write " + quoteText(std::string(name) + "=" + std::string(value.substr(1)));
          }
          return detail;
        },
        "condition-operator");
    return;
  }
  if (!parsed.split) {
    // A reference may bring the "=" in with its value, or build the name;
    // such a condition is not judged.
    if (!parsed.substituted) {
      add(Severity::kWarning, offset, conditionPath,
          [kept] {
            return "the condition " + quoteText(kept) +
                   " holds no \"=\", so the overlay is never active";
          },
          "bad-condition");
    }
    return;
  }
  reads_.push_back(VariableUse{std::string(parsed.name), offset, conditionPath});
  if (!parsed.substituted) {
    tested_.push_back(TestedValue{kept.substr(0, parsed.name.size()),
                                  kept.substr(parsed.name.size() + 1), offset, conditionPath});
  }
}

void Checker::walkRootAction(const Json::Value& action, PathId path) {
  effect_ = 0;
  ++rootAction_;
  actionValues_.clear();
  afterCommand_ = false;
  walkAction(action, path);
}

const std::string_view* Checker::currentValue(std::string_view name) const {
  const auto set = actionValues_.find(name);
  if (set != actionValues_.end()) return &set->second;
  if (afterCommand_) return nullptr;
  const auto guard = guards_.find(name);
  return guard != guards_.end() ? &guard->second : nullptr;
}

void Checker::walkAction(const Json::Value& action, PathId path) {
  if (action.isString()) {
    checkText(action, path);
  } else if (action.isArray()) {
    for (Json::ArrayIndex i = 0; i < action.size(); ++i) {
      walkAction(action[i], paths_.element(path, i));
    }
  }
}

void Checker::checkText(const Json::Value& value, PathId path) {
  const std::string text = value.asString();
  const std::size_t offset = offsetOf(value);
  Directive directive;
  TextReferences references;
  if (parseDirective(text, &directive)) {
    references = scanReferences(directive.body);
    const std::string& body = directive.body;
    switch (directive.letter) {
      case kSetLetter: {
        // The body where the document keeps it, up to the first NUL as
        // parseDirective cuts it, so that names and values can be viewed.
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        noteSet(std::string_view(begin + 2, body.size()), offset, path);
        break;
      }
      case kCommandLetter:
        // The line may run actions that change any variable.
        actionValues_.clear();
        afterCommand_ = true;
        if (body.find('%') == std::string::npos) {
          commands_.push_back(CommandDirective{body, offset, path, condition_, effect_,
                                               rootAction_, actionSets_.size()});
        }
        break;
      case kPauseLetter:
      case kEndLetter:
        checkPrintedText(body, offset, path);
        break;
      default:
        add(Severity::kNote, offset, path,
            [letters = text.substr(0, 2)] {
              return quoteText(letters) + " is no directive (only " + directiveNames() +
                     " are), so the text after the colon is printed";
            },
            "unknown-directive");
        break;
    }
  } else {
    references = scanReferences(text);
    const std::string_view near = nearDirective(text);
    if (!near.empty()) {
      add(Severity::kWarning, offset, path,
          [written = std::string(near)] {
            return "the text starts with " + quoteText(written) +
                   ", which is no directive, so the whole text is printed; did you mean " +
                   quoteText(std::string(1, lowercaseByte(written[0])) + ":") + "?";
          },
          "near-directive");
    }
    checkPrintedText(text, offset, path);
  }
  noteReads(references, offset, path);
  if (references.unpairedPercent) {
    add(Severity::kWarning, offset, path,
        "the text has an unpaired \"%\"; it and what follows it stay as written",
        "unpaired-percent");
  }
}

void Checker::noteSet(std::string_view body, std::size_t offset, PathId path) {
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const bool builtName = name.find('%') != std::string::npos;
  const bool literal =
      !builtName && equals != std::string::npos && body.find('%', equals) == std::string::npos;
  const std::string_view value = literal ? body.substr(equals + 1) : std::string_view();
  // Only a c: under an overlay looks back at the s: before it.
  if (condition_ != 0) {
    effects_.push_back(Assignment{effect_, name, value, literal});
    effect_ = effects_.size() - 1;
  }
  // A name built from references is not guessed.
  if (builtName) {
    assignable_.addAnyName();
    return;
  }
  sets_.push_back(VariableUse{std::string(name), offset, path});
  actionSets_.push_back(ActionSet{name, value, literal, offset, rootAction_});
  if (literal) {
    assignable_.addValue(name, value);
    setValues_.push_back(TestedValue{name, value, offset, path});
    if (!movesCapped_ && !moves_.add(name, currentValue(name), value, path)) {
      movesCapped_ = true;
      add(Severity::kNote, offset, path,
          "the search for values that no chain of s: directives reaches stops here, having"
          " taken " + std::to_string(StateMoves::kMaxMoves) +
              " s: directives; no value is reported as unreachable",
          "check-limit");
    }
    actionValues_[name] = value;
  } else {
    assignable_.addAnything(name);
    actionValues_.erase(name);
  }
  // A value may start with a blank on purpose, as a piece of text printed
  // after another; around the "=" a blank is a slip.
  const bool nameBlank = hasOuterBlank(name);
  const bool valueBlank = literal && nameBlank && hasOuterBlank(value);
  if (!nameBlank) return;
  add(Severity::kWarning, offset, path,
      [body, name, value, equals, valueBlank] {
        std::string detail = "the name " + quoteText(name) + " " + outerBlanks(name);
        if (valueBlank) detail += " and the value " + quoteText(value) + " " + outerBlanks(value);
        std::string fixed = "s:" + std::string(trimBlanks(name));
        if (equals != std::string::npos) {
          fixed += "=" + std::string(valueBlank ? trimBlanks(value) : body.substr(equals + 1));
        }
        return detail + "; blanks belong to the names and values they touch, so write " +
               quoteText(fixed) + " unless the blanks are meant";
      },
      "stray-blank");
}

void Checker::noteReads(const TextReferences& references, std::size_t offset, PathId path) {
  std::set<std::string> seen;
  for (const std::string& name : references.names) {
    if (seen.insert(name).second) reads_.push_back(VariableUse{name, offset, path});
  }
}

void Checker::checkSynonyms() {
  const Json::Value* entries = member(document_, "synonyms");
  if (entries == nullptr || !entries->isArray()) return;
  const PathId synonymsPath = paths_.member(PathTable::kTop, "synonyms");
  // Each substitute's latest entry. The messages name entries' words by
  // index, so that a long word listed with many substitutes is stored once.
  std::map<std::string, std::size_t> entryOf;
  entryWords_.assign(entries->size(), std::string());
  for (Json::ArrayIndex i = 0; i < entries->size(); ++i) {
    const Json::Value& entry = (*entries)[i];
    const Json::Value* wordValue = member(entry, "word");
    const Json::Value* subs = member(entry, "subs");
    if (wordValue == nullptr || !isScalar(*wordValue) || subs == nullptr || !subs->isArray()) {
      continue;
    }
    const PathId entryPath = paths_.element(synonymsPath, i);
    std::string& word = entryWords_[i];
    word = wordValue->asString();
    lowercaseInPlace(word);
    // A word that is no key, with a substitute that is one: the entry is
    // written the wrong way round.
    const KeySite* reversed = nullptr;
    std::string reversedKey;
    for (Json::ArrayIndex j = 0; treeKeys_.count(word) == 0 && j < subs->size(); ++j) {
      if (!isScalar((*subs)[j])) continue;
      std::string substitute = (*subs)[j].asString();
      const auto key = substituteKeys_.find(lowercaseInPlace(substitute));
      if (key == substituteKeys_.end()) continue;
      reversed = &key->second;
      reversedKey = std::move(substitute);
      break;
    }
    if (reversed != nullptr) {
      add(Severity::kWarning, offsetOf(*wordValue), paths_.member(entryPath, "word"),
          [this, i, reversed, key = quoteText(reversedKey)] {
            return quoteText(entryWords_[i]) + " is no key anywhere in the command tree, while"
                   " its substitute " + key + " is one (at " + lineAndColumn(reversed->offset) +
                   "): the entry seems written the wrong way round; the word is the key, the"
                   " substitutes are what a player may type instead";
          },
          "reversed-synonym");
    } else if (treeKeys_.count(word) == 0) {
      add(Severity::kWarning, offsetOf(*wordValue), paths_.member(entryPath, "word"),
          [this, i] {
            return quoteText(entryWords_[i]) +
                   " is no key anywhere in the command tree, so its substitutes lead nowhere";
          },
          "unused-synonym");
    }
    const PathId subsPath = paths_.member(entryPath, "subs");
    for (Json::ArrayIndex j = 0; j < subs->size(); ++j) {
      const Json::Value& sub = (*subs)[j];
      if (!isScalar(sub)) continue;
      const PathId subPath = paths_.element(subsPath, j);
      std::string substitute = sub.asString();
      lowercaseInPlace(substitute);
      if (findDelimiter(substitute) != std::string::npos) {
        add(Severity::kWarning, offsetOf(sub), subPath,
            [quoted = quoteText(substitute), delimiter = delimiterIn(substitute)] {
              return "no typed word can equal the substitute " + quoted +
                     ", which holds the delimiter " + delimiter;
            },
            "untypable-synonym");
      }
      const auto earlier = entryOf.find(substitute);
      if (earlier != entryOf.end() && entryWords_[earlier->second] != word) {
        const std::size_t earlierEntry = earlier->second;
        pending_.push_back(PendingFinding{
            Severity::kWarning, offsetOf(sub), "conflicting-synonym",
            [this, subPath, substitute = quoteText(substitute), earlierEntry, i] {
              return paths_.text(subPath) + ": the substitute " + substitute +
                     " is also listed under " + quoteText(entryWords_[earlierEntry]) +
                     "; this later word, " + quoteText(entryWords_[i]) + ", wins";
            }});
      }
      entryOf[substitute] = i;
    }
  }
}

void Checker::checkVariables() {
  // "remainder" is set by matching before every chosen action.
  std::set<std::string> setNames{"remainder"};
  std::set<std::string> readNames{"remainder"};
  for (const VariableUse& use : sets_) setNames.insert(use.name);
  for (const VariableUse& use : reads_) readNames.insert(use.name);
  for (const VariableUse& use : reads_) {
    if (setNames.count(use.name) == 0) {
      add(Severity::kWarning, use.offset, use.path,
          [&use] {
            return "the variable " + quoteText(use.name) + " is read, but no s: directive sets it";
          },
          "unset-variable");
    }
  }
  for (const VariableUse& use : sets_) {
    if (readNames.count(use.name) == 0) {
      add(Severity::kWarning, use.offset, use.path,
          [&use] {
            return "the variable " + quoteText(use.name) + " is set, but nothing reads it";
          },
          "unread-variable");
    }
  }
}

void Checker::checkValues() {
  for (const TestedValue& test : tested_) {
    const bool nameBlank = hasOuterBlank(test.name);
    const bool valueBlank =
        hasOuterBlank(test.value) && !assignable_.canHold(test.name, test.value);
    if (nameBlank || valueBlank) {
      add(Severity::kWarning, test.offset, test.path,
          [&test, nameBlank, valueBlank] {
            std::string detail;
            if (nameBlank) {
              detail = "the name " + quoteText(test.name) + " " + outerBlanks(test.name);
            }
            if (valueBlank) {
              detail += std::string(nameBlank ? " and " : "") + "the value " +
                        quoteText(test.value) + " " + outerBlanks(test.value);
            }
            const std::string fixed = std::string(trimBlanks(test.name)) + "=" +
                                      std::string(valueBlank ? trimBlanks(test.value) : test.value);
            return detail + "; blanks belong to the names and values they touch, so write " +
                   quoteText(fixed) + " unless the blanks are meant";
          },
          "stray-blank");
      continue;
    }
    if (test.name == "remainder" || !assignable_.isSet(test.name) ||
        assignable_.canHold(test.name, test.value)) {
      continue;
    }
    const std::string_view* near = assignable_.nearValue(test.name, test.value);
    add(Severity::kWarning, test.offset, test.path,
        [this, &test, near] {
          const std::string tested = assignmentText(test.name, test.value);
          if (near != nullptr) {
            return "the game sets " + assignmentText(test.name, *near) + ", never " + tested +
                   "; values compare exactly, letter case and blanks included, so the overlay"
                   " is never active";
          }
          const std::set<std::string_view>& given = assignable_.valuesOf(test.name);
          std::string detail = "no s: directive sets " + tested + " (the game gives " +
                               quoteText(test.name) + " only ";
          std::size_t listed = 0;
          const std::size_t shown = given.size() <= 5 ? given.size() : 3;
          for (const std::string_view value : given) {
            if (listed == shown) break;
            detail += (listed == 0 ? "" : listed + 1 == given.size() ? " and " : ", ") +
                      quoteText(value);
            ++listed;
          }
          if (given.size() > listed) {
            detail += " and " + std::to_string(given.size() - listed) + " more";
          }
          return detail + "), so the overlay is never active";
        },
        "never-set-value");
  }
}

void Checker::checkStates() {
  if (movesCapped_) return;
  // Per variable: the values reached, and the values each value is set from.
  struct Machine {
    ValueSet reached;
    std::unordered_map<std::string_view, ValueSet> fromOf;
  };
  std::unordered_map<std::string_view, Machine> machines;
  for (const TestedValue& test : tested_) {
    if (test.value.empty() || test.name == "remainder" || assignable_.isAnything(test.name) ||
        !assignable_.isSet(test.name) || !assignable_.canHold(test.name, test.value)) {
      continue;
    }
    auto it = machines.find(test.name);
    if (it == machines.end()) {
      it = machines.emplace(test.name, Machine()).first;
      it->second.reached = moves_.reachable(test.name);
      for (const Move& move : moves_.movesOf(test.name)) {
        if (!move.fromAny) it->second.fromOf[move.to].insert(move.from);
      }
    }
    if (it->second.reached.count(test.value) != 0) continue;
    // The values it is set from; none of them is reached either.
    const ValueSet& from = it->second.fromOf[test.value];
    std::vector<std::string_view> named;
    for (const std::string_view value : from) {
      if (named.size() == 3) break;
      named.push_back(value);
    }
    add(Severity::kWarning, test.offset, test.path,
        [&test, named = std::move(named), count = from.size()] {
          std::string detail = "no chain of s: directives from the start reaches " +
                               assignmentText(test.name, test.value) +
                               ": the game sets it only while " + quoteText(test.name) +
                               " holds ";
          for (std::size_t listed = 0; listed < named.size(); ++listed) {
            detail += (listed == 0 ? "" : listed + 1 == count ? " or " : ", ") +
                      quoteText(named[listed]);
          }
          if (count > named.size()) {
            detail += " or " + std::to_string(count - named.size()) + " more";
          }
          return detail + ", and no chain reaches " + (count == 1 ? "that" : "those") +
                 " either, so the overlay is never active";
        },
        "unreachable-value");
  }
}

bool Checker::assume(const std::vector<Assignment>& steps, std::size_t step,
                     VariableTable* variables, std::vector<const Assignment*>* chain,
                     WorkBudget& budget) const {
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

bool Checker::mayReach(const CommandDirective& command, WorkBudget& budget) const {
  const std::string_view line = cutTypedLine(command.line);
  std::unordered_set<std::string> words;
  for (const std::string& word : tokenizeInput(line)) {
    for (std::string& variant : buildVariants(synonyms_, word)) words.insert(std::move(variant));
  }
  const std::vector<std::string_view> keys = paths_.keysBelowTop(command.path);
  budget.charge(words.size() + keys.size());
  for (const std::string_view key : keys) {
    if (key.empty() || key == "*status*") continue;
    if (words.count(std::string(key)) == 0) return false;
  }
  return true;
}

std::string Checker::conditionsText(std::size_t step) const {
  std::vector<std::size_t> steps;
  for (; step != 0; step = conditions_[step].before) steps.push_back(step);
  std::reverse(steps.begin(), steps.end());
  // Overlays may nest deep: the outermost few are named.
  const std::size_t named = steps.size() <= 4 ? steps.size() : 3;
  std::string joined;
  for (std::size_t i = 0; i < named; ++i) {
    if (!joined.empty()) joined += " and ";
    joined += assignmentText(conditions_[steps[i]].name, conditions_[steps[i]].value);
  }
  if (named < steps.size()) joined += " and " + std::to_string(steps.size() - named) + " more";
  return joined + (steps.size() == 1 ? " holds" : " hold");
}

void Checker::checkCommandLoops() {
  if (commands_.empty()) return;
  const Json::Value noGame;
  const Json::Value* game = member(document_, "game");
  const CommandTree tree(game != nullptr ? *game : noGame);
  MatchScratch scratch;
  std::vector<const Assignment*> chain;
  // One budget for all the lines, so that the search stays bounded however
  // many c: directives the game holds.
  WorkBudget budget;
  for (const CommandDirective& command : commands_) {
    if (budget.exhausted()) {
      add(Severity::kNote, command.offset, command.path,
          "the search for command loops stops here, having spent the work that thicket"
          " allows one typed line; this and later c: lines are not examined",
          "check-limit");
      break;
    }
    static const VariableTable kNoVariables;
    if (selectsActionAt(tree, synonyms_, kNoVariables, Overlays::kNone, command.line,
                        command.offset, scratch, budget)) {
      add(Severity::kWarning, command.offset, command.path,
          [&command] {
            return "the line " + quoteText(command.line) +
                   " of this c: directive selects the action that holds it, so it runs itself"
                   " until the nesting limit stops it";
          },
          "command-loop");
      continue;
    }
    if (command.conditions == 0 || !mayReach(command, budget)) continue;
    // Under overlays: with their conditions taken as true, and the s:
    // directives before the line in its action carried out.
    VariableTable variables;
    if (!assume(conditions_, command.conditions, &variables, &chain, budget)) continue;
    // Two conditions on one name that differ: the action is never selected.
    bool contradicts = false;
    for (const Assignment* step : chain) {
      contradicts = contradicts || *variables.find(step->name) != step->value;
    }
    if (contradicts || !assume(effects_, command.effects, &variables, &chain, budget)) continue;
    if (selectsActionAt(tree, synonyms_, variables, Overlays::kByCondition, command.line,
                        command.offset, scratch, budget)) {
      add(Severity::kWarning, command.offset, command.path,
          [this, &command] {
            return "while " + conditionsText(command.conditions) + ", the line " +
                   quoteText(command.line) +
                   " of this c: directive selects the action that holds it, so it runs"
                   " itself until the nesting limit stops it";
          },
          "command-loop");
    }
  }
}

void Checker::checkPrintedText(std::string_view text, std::size_t offset, PathId path) {
  const WideLayout wide = findWideLayout(text);
  if (wide.line == 0) return;
  add(Severity::kWarning, offset, path,
      [wide, whole = text.find('\n') == std::string_view::npos] {
        return (whole ? std::string("this text") : "line " + std::to_string(wide.line) +
                                                       " of this text") +
               " is " + std::to_string(wide.bytes) + " bytes long and laid out with " +
               (wide.box ? "box-drawing characters" : "runs of blanks") +
               "; thicket folds every line longer than 79 bytes (a character of several bytes"
               " counts as several), which breaks the layout";
      },
      "wide-layout");
}

void Checker::checkCommandCycles() {
  if (commands_.size() < 2) return;
  const Json::Value noGame;
  const Json::Value* game = member(document_, "game");
  const CommandTree tree(game != nullptr ? *game : noGame);
  std::unordered_map<std::size_t, std::size_t> commandAt;
  for (std::size_t i = 0; i < commands_.size(); ++i) commandAt.emplace(commands_[i].offset, i);
  // next[i]: the other c: directives in the action that command i's line
  // selects, with no overlay active or with its own overlays' conditions.
  std::vector<std::vector<std::size_t>> next(commands_.size());
  MatchScratch scratch;
  std::vector<const Assignment*> chain;
  std::vector<std::size_t> offsets;
  // Its own budget, as large as the one of the direct loops: past it, the
  // remaining lines lead nowhere for this search.
  WorkBudget budget;
  const auto follow = [&](std::size_t from) {
    for (const std::size_t offset : offsets) {
      const auto to = commandAt.find(offset);
      if (to != commandAt.end() && to->second != from) next[from].push_back(to->second);
    }
  };
  for (std::size_t i = 0; i < commands_.size() && !budget.exhausted(); ++i) {
    const CommandDirective& command = commands_[i];
    static const VariableTable kNoVariables;
    selectedStrings(tree, synonyms_, kNoVariables, Overlays::kNone, command.line, scratch,
                    budget, &offsets);
    follow(i);
    VariableTable variables;
    if (command.conditions == 0 ||
        !assume(conditions_, command.conditions, &variables, &chain, budget) ||
        !assume(effects_, command.effects, &variables, &chain, budget)) {
      continue;
    }
    selectedStrings(tree, synonyms_, variables, Overlays::kByCondition, command.line, scratch,
                    budget, &offsets);
    follow(i);
  }
  // Each cycle is found from its first member: a breadth-first search over
  // the later members finds the shortest way back.
  const std::vector<std::size_t> component = strongComponents(next);
  std::vector<std::size_t> cameFrom(commands_.size());
  std::vector<std::size_t> visited(commands_.size(), commands_.size());
  // The searches together follow at most this many steps.
  constexpr std::size_t kMaxSteps = 10000000;
  std::size_t steps = 0;
  for (std::size_t first = 0; first < commands_.size(); ++first) {
    if (component[first] == kNoComponent) continue;
    if (steps > kMaxSteps) {
      add(Severity::kNote, commands_[first].offset, commands_[first].path,
          "the search for command loops through several actions stops here, having followed " +
              std::to_string(kMaxSteps) +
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
      for (std::size_t step = commands_[member].conditions; step != 0 && together;
           step = conditions_[step].before) {
        const Assignment& condition = conditions_[step];
        const auto entry = held.emplace(condition.name, condition.value);
        together = entry.first->second == condition.value;
        if (entry.second && ++conditionCount <= 3) {
          conditions += (conditions.empty() ? "" : " and ") +
                        assignmentText(condition.name, condition.value);
        }
      }
    }
    if (!together) continue;
    if (conditionCount > 3) conditions += " and " + std::to_string(conditionCount - 3) + " more";
    const CommandDirective& command = commands_[first];
    add(Severity::kWarning, command.offset, command.path,
        [this, &command, cycle = std::move(cycle), conditions = std::move(conditions),
         conditionCount] {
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
                      lineAndColumn(commands_[cycle[k]].offset);
          }
          if (shown < cycle.size()) {
            detail += " and " + std::to_string(cycle.size() - shown) + " more";
          }
          return detail +
                 ", back to the action that holds this one, so they run each other until the"
                 " nesting limit stops them";
        },
        "command-loop");
  }
}

void Checker::checkSubstituteKeys() {
  for (const auto& entry : substituteKeys_) {
    const std::string_view canonical = canonicalOf_.at(entry.first);
    // A canonical word that is no key: the entry is reported as reversed.
    if (treeKeys_.count(canonical) == 0) continue;
    add(Severity::kWarning, entry.second.offset, entry.second.path,
        [key = entry.first, canonical] {
          return "this key is a substitute of " + quoteText(canonical) +
                 " in the synonym table: a typed " + quoteText(canonical) +
                 " never reaches it, only a typed " + quoteText(key) + " does; write " +
                 quoteText(canonical) + " instead";
        },
        "substitute-key");
  }
}

void Checker::checkNearTestedValues() {
  // Per name: the tested values by their form without case and outer blanks.
  std::map<std::string_view, std::map<std::string, const TestedValue*>> tested;
  std::set<std::pair<std::string_view, std::string_view>> exact;
  for (const TestedValue& test : tested_) {
    exact.emplace(test.name, test.value);
    std::string folded(trimBlanks(test.value));
    tested[test.name].emplace(lowercaseInPlace(folded), &test);
  }
  for (const TestedValue& set : setValues_) {
    if (exact.count({set.name, set.value}) != 0) continue;
    const auto byName = tested.find(set.name);
    if (byName == tested.end()) continue;
    std::string folded(trimBlanks(set.value));
    const auto near = byName->second.find(lowercaseInPlace(folded));
    // A tested value that nothing sets is reported at the test.
    if (near == byName->second.end() || !assignable_.canHold(set.name, near->second->value)) {
      continue;
    }
    const TestedValue* test = near->second;
    add(Severity::kWarning, set.offset, set.path,
        [this, &set, test] {
          return "this s: gives " + quoteText(set.name) + " the value " + quoteText(set.value) +
                 ", which no condition tests, while the condition at " +
                 lineAndColumn(test->offset) + " tests " +
                 assignmentText(test->name, test->value) +
                 "; values compare exactly, letter case and blanks included, so write " +
                 quoteText("s:" + assignmentText(set.name, test->value)) +
                 " unless the difference is meant";
        },
        "near-tested-value");
  }
}

void Checker::checkCommandsBeforeSets() {
  for (const CommandDirective& command : commands_) {
    // The overlay conditions name=value that the line's words meet.
    std::set<std::pair<std::string_view, std::string_view>> guards;
    for (const std::string& word : tokenizeInput(cutTypedLine(command.line))) {
      for (const std::string& variant : buildVariants(synonyms_, word)) {
        const auto it = keyGuards_.find(variant);
        if (it != keyGuards_.end()) guards.insert(it->second.begin(), it->second.end());
      }
    }
    if (guards.empty()) continue;
    for (std::size_t i = command.laterSets;
         i < actionSets_.size() && actionSets_[i].action == command.action; ++i) {
      const ActionSet& set = actionSets_[i];
      if (!set.literal || guards.count({set.name, set.value}) == 0) continue;
      add(Severity::kWarning, command.offset, command.path,
          [this, &command, &set] {
            return "this c: runs the line " + quoteText(command.line) + " before the s: at " +
                   lineAndColumn(set.offset) + " sets " + assignmentText(set.name, set.value) +
                   ", so the line is matched while " + quoteText(set.name) +
                   " holds its old value and the overlay for " +
                   assignmentText(set.name, set.value) +
                   " takes no part; put the s: before the c:";
          },
          "command-before-set");
      break;
    }
  }
}

}  // namespace

std::vector<Finding> checkGame(const std::string& text, const Json::Value& document,
                               const SynonymTable& synonyms) {
  return Checker(text, document, synonyms).run();
}

bool stateMap(const std::string& text, const Json::Value& document,
              const SynonymTable& synonyms, const std::string& variable, std::string* dot) {
  return Checker(text, document, synonyms).stateMap(variable, dot);
}
