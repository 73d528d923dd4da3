#include "check/checker.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "check/command_loop.h"
#include "check/source_scan.h"
#include "check/text_scan.h"
#include "game/normalize.h"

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

std::string memberPath(const std::string& path, const std::string& key) {
  const std::string shown = key.empty() ? "\"\"" : key;
  return path.empty() ? shown : path + "/" + shown;
}

std::string elementPath(const std::string& path, Json::ArrayIndex index) {
  return path + "[" + std::to_string(index) + "]";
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

std::string delimiterIn(const std::string& text) {
  return quoteText(std::string(1, text[findDelimiter(text)]));
}

// A variable read or set by one text of the game.
struct VariableUse {
  std::string name;
  std::size_t offset;
  std::string path;
};

// A c: directive whose line holds no variable reference.
struct CommandDirective {
  std::string line;
  std::size_t offset;
  std::string path;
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
  void walkNode(const Json::Value& node, const std::string& path, bool overlay);
  void walkOverlays(const Json::Value& status, const std::string& path);
  void walkOverlay(const Json::Value& overlay, const std::string& path);
  void checkCondition(const Json::Value& overlay, const std::string& path);
  void walkAction(const Json::Value& action, const std::string& path);
  void checkText(const Json::Value& value, const std::string& path);
  void noteReads(const TextReferences& references, std::size_t offset, const std::string& path);
  void checkSynonyms();
  void checkVariables();
  void checkCommandLoops();

  // Where a member's key stands, found through its value; else the value's
  // own place.
  std::size_t keyOffset(const Json::Value& value) const;
  std::string lineAndColumn(std::size_t offset) const;
  void add(Severity severity, std::size_t offset, std::string message, const char* code) {
    findings_.push_back(Finding{severity, offset, std::move(message), code});
  }

  const std::string& text_;
  const LineIndex lines_;
  const Json::Value& document_;
  const SynonymTable& synonyms_;
  std::set<std::string> synonymWords_;
  std::unordered_map<std::size_t, std::size_t> keyAtValue_;
  std::set<std::string> treeKeys_;
  std::vector<VariableUse> reads_;
  std::vector<VariableUse> sets_;
  std::vector<CommandDirective> commands_;
  std::vector<Finding> findings_;
};

std::vector<Finding> Checker::run() {
  checkKeys();
  walkTopLevel();
  checkSynonyms();
  checkVariables();
  checkCommandLoops();
  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
  return std::move(findings_);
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
      add(Severity::kWarning, keyOffset(*it),
          memberPath("", it.name()) + ": the value is null, so the member counts as absent",
          "null-member");
    }
  }
  if (const Json::Value* game = member(document_, "game")) {
    if (game->isObject()) {
      walkNode(*game, "game", false);
    } else {
      walkAction(*game, "game");
    }
  }
  for (const char* name : {"start", "end"}) {
    if (const Json::Value* action = member(document_, name)) walkAction(*action, name);
  }
}

void Checker::walkNode(const Json::Value& node, const std::string& path, bool overlay) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string key = it.name();
    const Json::Value& value = *it;
    const std::string childPath = memberPath(path, key);
    if (key == "*status*") {
      walkOverlays(value, childPath);
      continue;
    }
    if (overlay && key == "*if*") continue;
    treeKeys_.insert(key);
    if (!key.empty() && findDelimiter(key) != std::string::npos &&
        synonymWords_.count(key) == 0) {
      add(Severity::kWarning, keyOffset(value),
          childPath + ": no typed word can equal this key, which holds the delimiter " +
              delimiterIn(key) + ", and no synonym has it as its word",
          "untypable-key");
    }
    if (value.isNull()) {
      add(Severity::kWarning, keyOffset(value),
          childPath + ": the value is null, so the member counts as absent", "null-member");
    } else if (value.isObject()) {
      walkNode(value, childPath, false);
    } else {
      walkAction(value, childPath);
    }
  }
}

void Checker::walkOverlays(const Json::Value& status, const std::string& path) {
  if (status.isNull()) {
    add(Severity::kWarning, keyOffset(status),
        path + ": the value is null, so the member counts as absent", "null-member");
  } else if (status.isObject()) {
    walkOverlay(status, path);
  } else if (status.isArray()) {
    for (Json::ArrayIndex i = 0; i < status.size(); ++i) {
      const Json::Value& element = status[i];
      const std::string elementAt = elementPath(path, i);
      if (element.isObject()) {
        walkOverlay(element, elementAt);
      } else {
        add(Severity::kWarning, offsetOf(element),
            elementAt + ": this element is " + kindName(element) +
                ", not an overlay object, so it is never active",
            "bad-overlay");
      }
    }
  } else {
    add(Severity::kWarning, keyOffset(status),
        path + ": this is " + kindName(status) +
            ", neither an overlay object nor an array of them, so the node has no overlays",
        "bad-overlay");
  }
}

void Checker::walkOverlay(const Json::Value& overlay, const std::string& path) {
  checkCondition(overlay, path);
  walkNode(overlay, path, true);
}

void Checker::checkCondition(const Json::Value& overlay, const std::string& path) {
  const Json::Value* condition = member(overlay, "*if*");
  if (condition == nullptr) {
    add(Severity::kWarning, offsetOf(overlay),
        path + ": the overlay has no \"*if*\" condition, so it is never active",
        "bad-condition");
    return;
  }
  const std::string conditionPath = memberPath(path, "*if*");
  if (!condition->isString()) {
    add(Severity::kWarning, keyOffset(*condition),
        conditionPath + ": the condition is " + kindName(*condition) +
            ", not a text of the form name=value, so the overlay is never active",
        "bad-condition");
    return;
  }
  const std::string text = condition->asString();
  const std::size_t offset = offsetOf(*condition);
  const TextReferences references = scanReferences(text);
  noteReads(references, offset, conditionPath);
  if (references.unpairedPercent) {
    add(Severity::kWarning, offset,
        conditionPath + ": the text has an unpaired \"%\"; it and what follows it stay as written",
        "unpaired-percent");
  }
  const std::size_t equals = text.find('=');
  // A reference may bring the "=" in with its value; such a condition is
  // not judged.
  if (equals == std::string::npos) {
    if (text.find('%') == std::string::npos) {
      add(Severity::kWarning, offset,
          conditionPath + ": the condition " + quoteText(text) +
              " holds no \"=\", so the overlay is never active",
          "bad-condition");
    }
    return;
  }
  const std::string name = text.substr(0, equals);
  if (name.find('%') == std::string::npos) reads_.push_back(VariableUse{name, offset, conditionPath});
}

void Checker::walkAction(const Json::Value& action, const std::string& path) {
  if (action.isString()) {
    checkText(action, path);
  } else if (action.isArray()) {
    for (Json::ArrayIndex i = 0; i < action.size(); ++i) {
      walkAction(action[i], elementPath(path, i));
    }
  }
}

void Checker::checkText(const Json::Value& value, const std::string& path) {
  const std::string text = value.asString();
  const std::size_t offset = offsetOf(value);
  Directive directive;
  TextReferences references;
  if (parseDirective(text, &directive)) {
    references = scanReferences(directive.body);
    const std::string& body = directive.body;
    switch (directive.letter) {
      case 's': {
        // A name built from references is not guessed.
        const std::string name = body.substr(0, body.find('='));
        if (name.find('%') == std::string::npos) sets_.push_back(VariableUse{name, offset, path});
        break;
      }
      case 'c':
        if (body.find('%') == std::string::npos) {
          commands_.push_back(CommandDirective{body, offset, path});
        }
        break;
      case 'p':
      case 'e':
        break;
      default:
        add(Severity::kNote, offset,
            path + ": " + quoteText(text.substr(0, 2)) + " is no directive (only " +
                directiveNames() + " are), so the text after the colon is printed",
            "unknown-directive");
        break;
    }
  } else {
    references = scanReferences(text);
  }
  noteReads(references, offset, path);
  if (references.unpairedPercent) {
    add(Severity::kWarning, offset,
        path + ": the text has an unpaired \"%\"; it and what follows it stay as written",
        "unpaired-percent");
  }
}

void Checker::noteReads(const TextReferences& references, std::size_t offset,
                        const std::string& path) {
  std::set<std::string> seen;
  for (const std::string& name : references.names) {
    if (seen.insert(name).second) reads_.push_back(VariableUse{name, offset, path});
  }
}

void Checker::checkSynonyms() {
  const Json::Value* entries = member(document_, "synonyms");
  if (entries == nullptr || !entries->isArray()) return;
  std::map<std::string, std::string> wordOf;
  for (Json::ArrayIndex i = 0; i < entries->size(); ++i) {
    const Json::Value& entry = (*entries)[i];
    const Json::Value* wordValue = member(entry, "word");
    const Json::Value* subs = member(entry, "subs");
    if (wordValue == nullptr || !isScalar(*wordValue) || subs == nullptr || !subs->isArray()) {
      continue;
    }
    const std::string entryPath = elementPath("synonyms", i);
    std::string word = wordValue->asString();
    lowercaseInPlace(word);
    if (treeKeys_.count(word) == 0) {
      add(Severity::kWarning, offsetOf(*wordValue),
          entryPath + "/word: " + quoteText(word) +
              " is no key anywhere in the command tree, so its substitutes lead nowhere",
          "unused-synonym");
    }
    for (Json::ArrayIndex j = 0; j < subs->size(); ++j) {
      const Json::Value& sub = (*subs)[j];
      if (!isScalar(sub)) continue;
      const std::string subPath = elementPath(entryPath + "/subs", j);
      std::string substitute = sub.asString();
      lowercaseInPlace(substitute);
      if (findDelimiter(substitute) != std::string::npos) {
        add(Severity::kWarning, offsetOf(sub),
            subPath + ": no typed word can equal the substitute " + quoteText(substitute) +
                ", which holds the delimiter " + delimiterIn(substitute),
            "untypable-synonym");
      }
      const auto earlier = wordOf.find(substitute);
      if (earlier != wordOf.end() && earlier->second != word) {
        add(Severity::kWarning, offsetOf(sub),
            subPath + ": the substitute " + quoteText(substitute) + " is also listed under " +
                quoteText(earlier->second) + "; this later word, " + quoteText(word) +
                ", wins",
            "conflicting-synonym");
      }
      wordOf[substitute] = word;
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
      add(Severity::kWarning, use.offset,
          use.path + ": the variable " + quoteText(use.name) +
              " is read, but no s: directive sets it",
          "unset-variable");
    }
  }
  for (const VariableUse& use : sets_) {
    if (readNames.count(use.name) == 0) {
      add(Severity::kWarning, use.offset,
          use.path + ": the variable " + quoteText(use.name) + " is set, but nothing reads it",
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
    if (selectsActionAt(tree, synonyms_, command.line, command.offset, scratch, budget)) {
      add(Severity::kWarning, command.offset,
          command.path + ": the line " + quoteText(command.line) +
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
