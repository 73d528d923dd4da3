#include "check/checker.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "check/command_loop.h"
#include "check/source_scan.h"
#include "check/text_scan.h"
#include "game/normalize.h"
#include "vars/condition.h"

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

  PathTable() { steps_.push_back(Step{kTop, nullptr, 0}); }

  // The member key of the object at parent. key must outlive the table; the
  // document's own keys and literals do.
  Id member(Id parent, std::string_view key) {
    steps_.push_back(Step{parent, key.data(), key.size()});
    return steps_.size() - 1;
  }
  Id element(Id parent, Json::ArrayIndex index) {
    steps_.push_back(Step{parent, nullptr, index});
    return steps_.size() - 1;
  }

  // Keys as they are ("" for the empty key) with control bytes escaped,
  // joined by "/"; elements as [N].
  std::string text(Id id) const {
    std::vector<Id> chain;
    for (; id != kTop; id = steps_[id].parent) chain.push_back(id);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Step& step = steps_[*it];
      if (step.key == nullptr) {
        path += "[" + std::to_string(step.size) + "]";
        continue;
      }
      if (!path.empty()) path += '/';
      path += step.size == 0 ? "\"\""
                             : escapeControlBytes(std::string(step.key, step.size));
    }
    return path;
  }

 private:
  struct Step {
    Id parent;
    const char* key;   // null for an array element
    std::size_t size;  // the key's length, or the element's index
  };
  std::vector<Step> steps_;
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

// A c: directive whose line holds no variable reference.
struct CommandDirective {
  std::string line;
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
    for (const auto& entry : synonyms) synonymWords_.insert(entry.second);
  }

  std::vector<Finding> run();

 private:
  void checkKeys();
  void walkTopLevel();
  void walkNode(const Json::Value& node, PathId path, bool overlay);
  void walkOverlays(const Json::Value& status, PathId path);
  void walkOverlay(const Json::Value& overlay, PathId path);
  void checkCondition(const Json::Value& overlay, PathId path);
  void walkAction(const Json::Value& action, PathId path);
  void checkText(const Json::Value& value, PathId path);
  void noteReads(const TextReferences& references, std::size_t offset, PathId path);
  void checkSynonyms();
  void checkVariables();
  void checkCommandLoops();
  std::vector<Finding> writeFindings();

  // Where a member's key stands, found through its value; else the value's
  // own place.
  std::size_t keyOffset(const Json::Value& value) const;
  std::string lineAndColumn(std::size_t offset) const;
  void add(Severity severity, std::size_t offset, std::string message, const char* code) {
    pending_.push_back(PendingFinding{severity, offset, code,
                                      [message = std::move(message)] { return message; }});
  }
  // A finding whose message is "PATH: detail".
  void add(Severity severity, std::size_t offset, PathId path, std::string detail,
           const char* code) {
    pending_.push_back(PendingFinding{
        severity, offset, code,
        [this, path, detail = std::move(detail)] { return paths_.text(path) + ": " + detail; }});
  }

  const std::string& text_;
  const LineIndex lines_;
  const Json::Value& document_;
  const SynonymTable& synonyms_;
  PathTable paths_;
  // Views of the synonym table's words and of the document's keys.
  std::unordered_set<std::string_view> synonymWords_;
  std::unordered_set<std::string_view> treeKeys_;
  std::unordered_map<std::size_t, std::size_t> keyAtValue_;
  // The word of each synonym entry, lower-cased.
  std::vector<std::string> entryWords_;
  std::vector<VariableUse> reads_;
  std::vector<VariableUse> sets_;
  std::vector<CommandDirective> commands_;
  std::vector<PendingFinding> pending_;
};

std::vector<Finding> Checker::run() {
  checkKeys();
  walkTopLevel();
  checkSynonyms();
  checkVariables();
  checkCommandLoops();
  return writeFindings();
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
  for (const ObjectSite& object : scanObjects(text_)) {
    // Repeated keys: the reader keeps the last value of each.
    std::map<std::string, const MemberSite*> last;
    for (const MemberSite& site : object.members) {
      keyAtValue_[site.valueOffset] = site.keyOffset;
      const auto inserted = last.emplace(site.key, &site);
      if (!inserted.second) {
        add(Severity::kWarning, site.keyOffset,
            "key " + quoteText(site.key) + " is repeated (first at " +
                lineAndColumn(inserted.first->second->keyOffset) +
                "); the earlier value is lost",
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
            "key " + quoteText(site->key) + " collides with " + quoteText(winner->key) +
                " after lower-casing; the value of " + quoteText(winner->key) +
                " is kept and this one is lost",
            "case-collision");
      }
    }
  }
}

void Checker::walkTopLevel() {
  for (auto it = document_.begin(); it != document_.end(); ++it) {
    if (it->isNull()) {
      add(Severity::kWarning, keyOffset(*it), paths_.member(PathTable::kTop, keyOf(it)),
          "the value is null, so the member counts as absent", "null-member");
    }
  }
  if (const Json::Value* game = member(document_, "game")) {
    const PathId path = paths_.member(PathTable::kTop, "game");
    if (game->isObject()) {
      walkNode(*game, path, false);
    } else {
      walkAction(*game, path);
    }
  }
  for (const char* name : {"start", "end"}) {
    if (const Json::Value* action = member(document_, name)) {
      walkAction(*action, paths_.member(PathTable::kTop, name));
    }
  }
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
    treeKeys_.insert(key);
    if (!key.empty() && findDelimiter(key) != std::string::npos &&
        synonymWords_.count(key) == 0) {
      add(Severity::kWarning, keyOffset(value), childPath,
          "no typed word can equal this key, which holds the delimiter " + delimiterIn(key) +
              ", and no synonym has it as its word",
          "untypable-key");
    }
    if (value.isNull()) {
      add(Severity::kWarning, keyOffset(value), childPath,
          "the value is null, so the member counts as absent", "null-member");
    } else if (value.isObject()) {
      walkNode(value, childPath, false);
    } else {
      walkAction(value, childPath);
    }
  }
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
  checkCondition(overlay, path);
  walkNode(overlay, path, true);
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
  noteReads(references, offset, conditionPath);
  if (references.unpairedPercent) {
    add(Severity::kWarning, offset, conditionPath,
        "the text has an unpaired \"%\"; it and what follows it stay as written",
        "unpaired-percent");
  }
  const Condition parsed = parseCondition(text);
  if (!parsed.split) {
    // A reference may bring the "=" in with its value, or build the name;
    // such a condition is not judged.
    if (!parsed.substituted) {
      add(Severity::kWarning, offset, conditionPath,
          "the condition " + quoteText(text) + " holds no \"=\", so the overlay is never active",
          "bad-condition");
    }
    return;
  }
  reads_.push_back(VariableUse{std::string(parsed.name), offset, conditionPath});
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
        // A name built from references is not guessed.
        const std::string name = body.substr(0, body.find('='));
        if (name.find('%') == std::string::npos) sets_.push_back(VariableUse{name, offset, path});
        break;
      }
      case kCommandLetter:
        if (body.find('%') == std::string::npos) {
          commands_.push_back(CommandDirective{body, offset, path});
        }
        break;
      case kPauseLetter:
      case kEndLetter:
        break;
      default:
        add(Severity::kNote, offset, path,
            quoteText(text.substr(0, 2)) +
                " is no directive (only " + directiveNames() +
                " are), so the text after the colon is printed",
            "unknown-directive");
        break;
    }
  } else {
    references = scanReferences(text);
  }
  noteReads(references, offset, path);
  if (references.unpairedPercent) {
    add(Severity::kWarning, offset, path,
        "the text has an unpaired \"%\"; it and what follows it stay as written",
        "unpaired-percent");
  }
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
    if (treeKeys_.count(word) == 0) {
      add(Severity::kWarning, offsetOf(*wordValue), paths_.member(entryPath, "word"),
          quoteText(word) +
              " is no key anywhere in the command tree, so its substitutes lead nowhere",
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
            "no typed word can equal the substitute " + quoteText(substitute) +
                ", which holds the delimiter " + delimiterIn(substitute),
            "untypable-synonym");
      }
      const auto earlier = entryOf.find(substitute);
      if (earlier != entryOf.end() && entryWords_[earlier->second] != word) {
        const std::size_t earlierEntry = earlier->second;
        pending_.push_back(PendingFinding{
            Severity::kWarning, offsetOf(sub), "conflicting-synonym",
            [this, subPath, substitute, earlierEntry, i] {
              return paths_.text(subPath) + ": the substitute " + quoteText(substitute) +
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
          "the variable " + quoteText(use.name) + " is read, but no s: directive sets it",
          "unset-variable");
    }
  }
  for (const VariableUse& use : sets_) {
    if (readNames.count(use.name) == 0) {
      add(Severity::kWarning, use.offset, use.path,
          "the variable " + quoteText(use.name) + " is set, but nothing reads it",
          "unread-variable");
    }
  }
}

void Checker::checkCommandLoops() {
  if (commands_.empty()) return;
  const Json::Value noGame;
  const Json::Value* game = member(document_, "game");
  const CommandTree tree(game != nullptr ? *game : noGame);
  MatchScratch scratch;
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
    if (selectsActionAt(tree, synonyms_, command.line, command.offset, scratch, budget)) {
      add(Severity::kWarning, command.offset, command.path,
          "the line " + quoteText(command.line) +
              " of this c: directive selects the action that holds it, so it runs itself"
              " until the nesting limit stops it",
          "command-loop");
    }
  }
}

}  // namespace

std::vector<Finding> checkGame(const std::string& text, const Json::Value& document,
                               const SynonymTable& synonyms) {
  return Checker(text, document, synonyms).run();
}
