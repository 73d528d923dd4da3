// What the checker knows about one game file, gathered in one walk of it:
// the members as written with their places, the overlays and their
// conditions, the texts of the actions, the variables that they set, test
// and read, and the lines of their c: directives. The checks read these
// facts and nothing else of the walk; views point into the document and the
// file's text, which must outlive the facts.
#ifndef CHECK_FACTS_H_
#define CHECK_FACTS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <json/value.h>

#include "check/paths.h"
#include "check/source_scan.h"
#include "check/states.h"
#include "check/values.h"
#include "game/command_tree.h"
#include "game/game.h"
#include "game/synonyms.h"

namespace thicket::check {

// An assignment known to hold where something stands: an overlay's
// condition, or an s: directive before it in its action. Stored as chains of
// steps, each with the index of the one before it (0: none, the first step
// of every chain being a placeholder).
struct Assignment {
  std::size_t before;
  std::string_view name;
  std::string_view value;
  bool known;  // false when the name or the value comes from references or the player
};

// A member of the document's top level.
struct TopMemberFact {
  std::string_view key;
  const Json::Value* value;
  std::size_t offset;  // where its key stands
  PathId path;
};

// Why the shortest line that holds the words of a member's path is cut by
// the console, at the first member on the path where it is.
enum class LineCut : unsigned char { kNone, kNul, kLongKey, kLongPath };

// A member of the command tree as written, word or "" default, in document
// order; *status* members are told as overlays instead.
struct MemberFact {
  const Json::Value* value;  // null as written for a null member
  PathId path;               // its key is paths.key(path)
  // The innermost overlay condition around it, in Facts::conditionChain.
  std::size_t condition;
  // It stands in the object of a "" default (or an overlay of it), whose
  // members matching never reads.
  bool inDefault;
  LineCut cut;
  // The shortest line's length, with kLongKey and kLongPath; it is never
  // longer than the file.
  std::uint32_t lineLength;
};

// An overlay object of a *status* member, active or not.
struct OverlayFact {
  const Json::Value* value;
  PathId path;
};

// A *status* value that holds no overlay, or an element of a *status*
// array that is no object.
struct NotOverlayFact {
  const Json::Value* value;
  bool element;        // an element of an array, else the *status* value itself
  std::size_t offset;  // the element, or the *status* key
  PathId path;
};

// The "*if*" of an overlay.
struct ConditionFact {
  const Json::Value* value;
  std::size_t offset;  // the value's place
  PathId path;
  std::string_view text;  // as written, when it is a text
  bool isText;
  bool unpairedPercent;
};

// One text of an action: a directive or a text to print.
struct TextFact {
  const Json::Value* value;
  PathId path;
  char letter;  // the directive's letter, lower-cased; 0 for a printed text
  bool unpairedPercent;

  std::size_t offset() const { return static_cast<std::size_t>(value->getOffsetStart()); }
  // The text whole, as the document keeps it.
  std::string_view text() const {
    const char* begin = nullptr;
    const char* end = nullptr;
    value->getString(&begin, &end);
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
  }

  // A directive's text after the colon, up to the first NUL; a printed
  // text whole.
  std::string_view body() const {
    const std::string_view whole = text();
    return letter == 0 ? whole : whole.substr(2, whole.find('\0', 2) - 2);
  }
};

// An object among the elements of an action, which play prints as "...".
struct ActionObjectFact {
  std::size_t offset;
  PathId path;
};

// A variable read by a text or a condition, or set by an s:.
struct VariableUse {
  std::string name;
  std::size_t offset;
  PathId path;
};

// A name=value in the file: an s: whose name and value are written out, or
// a condition whose are.
struct WrittenValue {
  std::string_view name;
  std::string_view value;
  std::size_t offset;
  PathId path;
};

// An s: directive whose name is written out.
struct SetFact {
  std::string_view body;  // after "s:", up to the first NUL
  std::string_view name;
  std::string_view value;  // when literal
  bool literal;            // the value is written out too
  std::size_t offset;
  PathId path;
  std::size_t action;  // the run of its root action, counted from 1
  // What the variable is known to hold where the s: runs, from the overlays
  // around it and the s: before it in its action: valid when heldKnown.
  bool heldKnown;
  std::string_view held;
};

// A c: directive whose line holds no variable reference.
struct CommandFact {
  std::string line;
  std::size_t offset;
  PathId path;
  std::size_t conditions;  // the innermost overlay condition around it, in Facts::conditionChain
  std::size_t effects;     // the last s: before it in its action, in Facts::effectChain
  std::size_t action;      // the run of its root action, counted from 1
  std::size_t laterSets;   // the first of Facts::sets that comes after it
};

// An entry of "synonyms" with a word and an array of substitutes.
struct SynonymEntryFact {
  std::string word;  // lower-cased
  std::size_t wordOffset;
  PathId wordPath;
  // The substitutes that are no array or object, lower-cased, with their
  // places and paths.
  struct Substitute {
    std::string text;
    std::size_t offset;
    PathId path;
  };
  std::vector<Substitute> subs;
};

struct Facts {
  const Json::Value* document = nullptr;
  const SynonymTable* synonyms = nullptr;
  // The command tree as matching reads it: the game's own.
  const CommandTree* tree = nullptr;
  PathTable paths;
  // The objects as written, and where the key of each value stands, by the
  // value's offset.
  std::vector<ObjectSite> objects;
  std::unordered_map<std::size_t, std::size_t> keyAtValue;

  std::vector<TopMemberFact> topMembers;
  std::vector<SynonymEntryFact> synonymEntries;
  std::deque<MemberFact> members;
  std::deque<OverlayFact> overlays;
  std::vector<NotOverlayFact> notOverlays;
  std::vector<ConditionFact> ifs;  // the "*if*" of each overlay that has one
  std::deque<TextFact> texts;
  std::vector<ActionObjectFact> actionObjects;
  std::vector<CommandFact> commands;
  std::deque<SetFact> sets;
  // An s: whose name is built from references: any variable may be set.
  bool anyNameSet = false;
  std::deque<VariableUse> reads;
  std::vector<WrittenValue> tested;  // conditions name=value written out, in order
  std::vector<Assignment> conditionChain;
  std::vector<Assignment> effectChain;

  // Tables made of the facts above, which several checks read.
  // The words of the synonym table, which a typed substitute becomes.
  std::unordered_set<std::string_view> synonymWords;
  // The keys of the tree (not *status*), and the keys that are substitutes
  // of the synonym table and no word of it, each with its first member.
  std::unordered_set<std::string_view> treeKeys;
  std::map<std::string_view, const MemberFact*> substituteKeys;
  // The values that the s: directives give, and their moves from value to
  // value, in the order of sets; movesCapped: the moves stopped at the s:
  // with this index in sets, past StateMoves::kMaxMoves (else sets.size()).
  AssignableValues assignable;
  StateMoves moves;
  std::size_t movesCapped = 0;
};

// Where the key of the member whose value is value stands; else the value's
// own place.
std::size_t keyOffset(const Facts& facts, const Json::Value& value);
inline std::size_t keyOffset(const Facts& facts, const MemberFact& member) {
  return keyOffset(facts, *member.value);
}

// Walks the game's JsonCpp document, with its synonyms and its text.
// REQUIRES: game is loaded with Game::Text::kKeep, and outlives the facts.
Facts collectFacts(const Game& game);

}  // namespace thicket::check

#endif  // CHECK_FACTS_H_
