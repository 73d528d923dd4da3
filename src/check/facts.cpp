#include "check/facts.h"

#include <algorithm>
#include <set>

#include "actions/directive.h"
#include "game/game.h"
#include "check/authoring.h"
#include "check/text_scan.h"
#include "console/console.h"
#include "game/normalize.h"
#include "match/tree_walk.h"
#include "vars/condition.h"

namespace thicket::check {

namespace {

std::size_t offsetOf(const Json::Value& value) {
  return static_cast<std::size_t>(value.getOffsetStart());
}

std::string_view viewOf(const Json::Value& text) {
  const char* begin = nullptr;
  const char* end = nullptr;
  text.getString(&begin, &end);
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

const Json::Value* member(const Json::Value& object, std::string_view key) {
  return object.isObject() ? object.find(key.data(), key.data() + key.size()) : nullptr;
}

// Walks the document as the checker reads it: the command tree through the
// tree walk, every member written, and the actions of the tree, of "start"
// and of "end", keeping what holds where the walk stands: the overlay
// conditions around it, the s: before it in its action, the shortest line
// that reaches it.
class Collector : public TreeVisitor {
 public:
  Collector(Facts& facts, const SynonymTable& synonyms) : facts_(facts) {
    for (const auto& entry : synonyms) {
      synonymWords_.insert(entry.second);
      // The shortest substitute that a typed line can hold whole.
      const std::string_view substitute = entry.first;
      if (cutTypedLine(substitute).size() < substitute.size()) continue;
      const auto shortest = shortestSubstitute_.emplace(entry.second, substitute).first;
      if (substitute.size() < shortest->second.size()) shortest->second = substitute;
    }
    facts_.conditionChain.push_back(Assignment{0, "", "", true});
    facts_.effectChain.push_back(Assignment{0, "", "", true});
  }

  void walkTreeAt(const Json::Value& tree, PathId path) {
    frames_.push_back(Frame{path, 0, 0, false, 0, false, false, {}, {}});
    walkTree(tree, *facts_.synonyms, *this, WalkScope::kWritten);
    frames_.pop_back();
  }

  // An action that a command, start or end holds: a run of its own.
  void walkRootAction(const Json::Value& action, PathId path) {
    effect_ = 0;
    ++rootAction_;
    actionValues_.clear();
    afterCommand_ = false;
    walkAction(action, path);
  }

  bool enterMember(const TreeMember& member) override {
    const Frame& parent = frames_.back();
    // Under a misspelt *status*, an "*if*" is part of the same mistake.
    if (parent.misspelt && member.key == kIfKey) return false;
    const PathId path = facts_.paths.member(parent.path, member.key);
    MemberFact fact{&member.value, path, condition_, member.inDefault, LineCut::kNone, 0};
    Frame frame{path, typedLine_.size(), typedLength_, false, condition_, false, false, {}, {}};
    frame.misspelt = (isReservedForm(member.key) || nearReservedWord(member.key) != nullptr) &&
                     synonymWords_.count(member.key) == 0;
    if (!member.key.empty()) fact.cut = typeWord(member.key);
    fact.lineLength = static_cast<std::uint32_t>(typedLength_);
    facts_.members.push_back(fact);
    frames_.push_back(frame);
    if (!member.value.isNull() && !member.value.isObject()) walkRootAction(member.value, path);
    return true;
  }

  void leaveMember() override {
    typedLine_.resize(frames_.back().lineSize);
    typedLength_ = frames_.back().lineLength;
    frames_.pop_back();
  }

  bool enterOverlay(const Json::Value& overlay, Json::ArrayIndex element,
                    const Condition*) override {
    const Frame& parent = frames_.back();
    const Json::Value* written = conditionOf(overlay);
    std::string_view named;
    if (written != nullptr && written->isString()) named = viewOf(*written);
    const PathId path = facts_.paths.overlay(parent.path, element,
                                             written != nullptr && written->isString() ? &named
                                                                                       : nullptr);
    facts_.overlays.push_back(OverlayFact{&overlay, path});
    // The overlay's condition, as an assignment that holds inside it.
    Assignment holds{condition_, "", "", false};
    std::string text;
    Condition parsed;
    // A condition that is no text (a number, a boolean) holds no "=".
    if (readCondition(overlay, &text, &parsed) && text.empty() && parsed.split &&
        !parsed.substituted) {
      holds = Assignment{condition_, parsed.name, parsed.value, true};
    }
    Frame frame{path, typedLine_.size(), typedLength_, false, condition_, false, false, {}, {}};
    // Inside, the overlay's variable holds its value; the value it held
    // outside comes back after.
    if (holds.known) {
      frame.guards = true;
      frame.guarded = holds.name;
      const auto it = guards_.find(holds.name);
      frame.hadGuard = it != guards_.end();
      if (frame.hadGuard) frame.outerGuard = it->second;
      guards_[holds.name] = holds.value;
    }
    facts_.conditionChain.push_back(holds);
    condition_ = facts_.conditionChain.size() - 1;
    if (written != nullptr) noteCondition(*written, path);
    frames_.push_back(frame);
    return true;
  }

  void leaveOverlay() override {
    const Frame& frame = frames_.back();
    condition_ = frame.condition;
    if (frame.guards) {
      if (frame.hadGuard) {
        guards_[frame.guarded] = frame.outerGuard;
      } else {
        guards_.erase(frame.guarded);
      }
    }
    frames_.pop_back();
  }

  void notOverlay(const Json::Value& value, Json::ArrayIndex element) override {
    const PathId status = facts_.paths.member(frames_.back().path, kStatusKey);
    if (element == kSingleOverlay) {
      facts_.notOverlays.push_back(NotOverlayFact{&value, false, keyOffset(facts_, value), status});
    } else {
      facts_.notOverlays.push_back(
          NotOverlayFact{&value, true, offsetOf(value), facts_.paths.element(status, element)});
    }
  }

 private:
  // What holds where the walk stands inside a member or an overlay, and what
  // comes back when it leaves.
  struct Frame {
    PathId path;
    std::size_t lineSize;
    std::size_t lineLength;
    bool misspelt;  // a key meant as a reserved word: its "*if*" is no member
    std::size_t condition;
    bool guards;  // an overlay whose condition is known
    bool hadGuard;
    std::string_view guarded;
    std::string_view outerGuard;
  };

  void noteCondition(const Json::Value& condition, PathId overlayPath) {
    const PathId path = facts_.paths.member(overlayPath, kIfKey);
    ConditionFact fact{&condition, offsetOf(condition), path, std::string_view(),
                       condition.isString(), false};
    if (!fact.isText) {
      facts_.ifs.push_back(fact);
      return;
    }
    const std::string text = condition.asString();
    const TextReferences references = scanReferences(text);
    // The same text where the document keeps it, which the facts view.
    const std::string_view kept = viewOf(condition);
    fact.text = kept;
    fact.unpairedPercent = references.unpairedPercent;
    facts_.ifs.push_back(fact);
    noteReads(references, fact.offset, path);
    const Condition parsed = parseCondition(text);
    const std::string_view written =
        parsed.substituted ? std::string_view() : conditionOperator(kept);
    if (!written.empty()) {
      // The name before the operator is the variable the author meant to read.
      const std::string_view name =
          kept.substr(0, static_cast<std::size_t>(written.data() - kept.data()));
      facts_.reads.push_back(VariableUse{std::string(name), fact.offset, path});
      return;
    }
    if (!parsed.split) return;
    facts_.reads.push_back(VariableUse{std::string(parsed.name), fact.offset, path});
    if (!parsed.substituted) {
      facts_.tested.push_back(WrittenValue{kept.substr(0, parsed.name.size()),
                                           kept.substr(parsed.name.size() + 1), fact.offset,
                                           path});
    }
  }

  void walkAction(const Json::Value& action, PathId path) {
    if (action.isString()) {
      noteText(action, path);
    } else if (action.isArray()) {
      for (Json::ArrayIndex i = 0; i < action.size(); ++i) {
        const Json::Value& element = action[i];
        if (element.isObject()) {
          facts_.actionObjects.push_back(
              ActionObjectFact{offsetOf(element), facts_.paths.element(path, i)});
        } else {
          walkAction(element, facts_.paths.element(path, i));
        }
      }
    }
  }

  void noteText(const Json::Value& value, PathId path) {
    const std::string text = value.asString();
    TextFact fact{&value, path, 0, false};
    const std::size_t offset = offsetOf(value);
    Directive directive;
    TextReferences references;
    if (parseDirective(text, &directive)) {
      references = scanReferences(directive.body);
      fact.letter = directive.letter;
      if (directive.letter == kSetLetter) {
        noteSet(fact.body(), offset, path);
      } else if (directive.letter == kCommandLetter) {
        // The line may run actions that change any variable.
        actionValues_.clear();
        afterCommand_ = true;
        if (directive.body.find('%') == std::string::npos) {
          facts_.commands.push_back(CommandFact{directive.body, offset, path, condition_,
                                                effect_, rootAction_, facts_.sets.size()});
        }
      }
    } else {
      references = scanReferences(text);
    }
    fact.unpairedPercent = references.unpairedPercent;
    facts_.texts.push_back(fact);
    noteReads(references, offset, path);
  }

  void noteSet(std::string_view body, std::size_t offset, PathId path) {
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const bool builtName = name.find('%') != std::string::npos;
    const bool literal =
        !builtName && equals != std::string::npos && body.find('%', equals) == std::string::npos;
    const std::string_view value = literal ? body.substr(equals + 1) : std::string_view();
    // Only a c: under an overlay looks back at the s: before it.
    if (condition_ != 0) {
      facts_.effectChain.push_back(Assignment{effect_, name, value, literal});
      effect_ = facts_.effectChain.size() - 1;
    }
    // A name built from references is not guessed.
    if (builtName) {
      facts_.anyNameSet = true;
      return;
    }
    const std::string_view* held = currentValue(name);
    facts_.sets.push_back(SetFact{body, name, value, literal, offset, path, rootAction_,
                                  held != nullptr, held != nullptr ? *held : std::string_view()});
    if (literal) {
      actionValues_[name] = value;
    } else {
      actionValues_.erase(name);
    }
  }

  // The value of name where the walk stands in its action, or null when any
  // value may be held there.
  const std::string_view* currentValue(std::string_view name) const {
    const auto set = actionValues_.find(name);
    if (set != actionValues_.end()) return &set->second;
    if (afterCommand_) return nullptr;
    const auto guard = guards_.find(name);
    return guard != guards_.end() ? &guard->second : nullptr;
  }

  void noteReads(const TextReferences& references, std::size_t offset, PathId path) {
    std::set<std::string> seen;
    for (const std::string& name : references.names) {
      if (seen.insert(name).second) facts_.reads.push_back(VariableUse{name, offset, path});
    }
  }

  // Adds key's shortest typed word to the line that reaches the member, and
  // says why that line is cut when this word is the first it no longer holds.
  LineCut typeWord(std::string_view key) {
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
    if (!wasWhole || cutTypedLine(typedLine_).size() == typedLine_.size()) return LineCut::kNone;
    if (word.find('\0') != std::string::npos) return LineCut::kNul;
    return word.size() == typedLength_ ? LineCut::kLongKey : LineCut::kLongPath;
  }

  Facts& facts_;
  std::vector<Frame> frames_;
  std::unordered_set<std::string_view> synonymWords_;
  std::unordered_map<std::string_view, std::string_view> shortestSubstitute_;
  // The shortest line a player can type to reach the member being walked:
  // its words joined by blanks, at most Console::kLineBufferSize bytes of
  // it, and the length of the whole.
  std::string typedLine_;
  std::size_t typedLength_ = 0;
  std::size_t rootAction_ = 0;
  std::size_t condition_ = 0;  // the innermost overlay around the walk, in conditionChain
  std::size_t effect_ = 0;     // the last s: of the action being walked, in effectChain
  // The values that the overlays around the walk require, by name.
  std::unordered_map<std::string_view, std::string_view> guards_;
  // The values that the s: directives before the walk in its action gave.
  std::unordered_map<std::string_view, std::string_view> actionValues_;
  // A c: stands before the walk in its action: it may have changed anything.
  bool afterCommand_ = false;
};

bool isScalar(const Json::Value& value) { return !value.isArray() && !value.isObject(); }

void noteSynonyms(Facts& facts) {
  const Json::Value* entries = member(*facts.document, "synonyms");
  if (entries == nullptr || !entries->isArray()) return;
  const PathId synonymsPath = facts.paths.member(PathTable::kTop, "synonyms");
  for (Json::ArrayIndex i = 0; i < entries->size(); ++i) {
    const Json::Value& entry = (*entries)[i];
    const Json::Value* word = member(entry, "word");
    const Json::Value* subs = member(entry, "subs");
    if (word == nullptr || !isScalar(*word) || subs == nullptr || !subs->isArray()) continue;
    const PathId entryPath = facts.paths.element(synonymsPath, i);
    SynonymEntryFact fact{word->asString(), offsetOf(*word),
                          facts.paths.member(entryPath, "word"), {}};
    lowercaseInPlace(fact.word);
    const PathId subsPath = facts.paths.member(entryPath, "subs");
    for (Json::ArrayIndex j = 0; j < subs->size(); ++j) {
      const Json::Value& sub = (*subs)[j];
      if (!isScalar(sub)) continue;
      fact.subs.push_back(SynonymEntryFact::Substitute{sub.asString(), offsetOf(sub),
                                                       facts.paths.element(subsPath, j)});
      lowercaseInPlace(fact.subs.back().text);
    }
    facts.synonymEntries.push_back(std::move(fact));
  }
}

void makeTables(Facts& facts) {
  std::unordered_set<std::string_view> substitutes;
  for (const auto& entry : *facts.synonyms) {
    facts.synonymWords.insert(entry.second);
    substitutes.insert(entry.first);
  }
  for (const MemberFact& member : facts.members) {
    const std::string_view key = facts.paths.key(member.path);
    if (!isReservedKey(key)) facts.treeKeys.insert(key);
    if (!key.empty() && facts.synonymWords.count(key) == 0 && substitutes.count(key) != 0) {
      facts.substituteKeys.emplace(key, &member);
    }
  }
  if (facts.anyNameSet) facts.assignable.addAnyName();
  facts.movesCapped = facts.sets.size();
  for (std::size_t i = 0; i < facts.sets.size(); ++i) {
    const SetFact& set = facts.sets[i];
    if (!set.literal) {
      facts.assignable.addAnything(set.name);
      continue;
    }
    facts.assignable.addValue(set.name, set.value);
    if (facts.movesCapped == facts.sets.size() &&
        !facts.moves.add(set.name, set.heldKnown ? &set.held : nullptr, set.value, set.path)) {
      facts.movesCapped = i;
    }
  }
}

}  // namespace

std::size_t keyOffset(const Facts& facts, const Json::Value& value) {
  const auto it = facts.keyAtValue.find(offsetOf(value));
  return it != facts.keyAtValue.end() ? it->second : offsetOf(value);
}

Facts collectFacts(const Game& game) {
  const std::string& text = game.text();
  const Json::Value& document = game.json();
  const SynonymTable& synonyms = game.synonyms();
  Facts facts;
  facts.tree = &game.tree();
  facts.document = &document;
  facts.synonyms = &synonyms;
  facts.objects = scanObjects(text);
  for (const ObjectSite& object : facts.objects) {
    for (const MemberSite& site : object.members) facts.keyAtValue[site.valueOffset] = site.keyOffset;
  }
  for (auto it = document.begin(); it != document.end(); ++it) {
    const char* end = nullptr;
    const char* begin = it.memberName(&end);
    const std::string_view key(begin, static_cast<std::size_t>(end - begin));
    facts.topMembers.push_back(TopMemberFact{key, &*it, keyOffset(facts, *it),
                                             facts.paths.member(PathTable::kTop, key)});
  }
  Collector collector(facts, synonyms);
  if (const Json::Value* game = member(document, "game")) {
    const PathId path = facts.paths.member(PathTable::kTop, "game");
    if (game->isObject()) {
      collector.walkTreeAt(*game, path);
    } else {
      collector.walkRootAction(*game, path);
    }
  }
  for (const char* name : {"start", "end"}) {
    if (const Json::Value* action = member(document, name)) {
      collector.walkRootAction(*action, facts.paths.member(PathTable::kTop, name));
    }
  }
  noteSynonyms(facts);
  makeTables(facts);
  return facts;
}

}  // namespace thicket::check
