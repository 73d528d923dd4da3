// What the language server knows of a loaded game: where each key of the
// command tree stands and the typed lines that reach it, the overlays and
// their conditions, every read, write and test of a variable, and the c:
// lines, each with its place in the file's text.
#ifndef LSP_GAME_INDEX_H_
#define LSP_GAME_INDEX_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <json/value.h>

#include "game/game.h"

namespace thicket::lsp {

// Bytes of the file's text, from begin up to end.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool contains(std::size_t offset) const { return offset >= begin && offset < end; }
  // The same, counting a cursor just past the end, where a word being typed ends.
  bool touches(std::size_t offset) const { return offset >= begin && offset <= end; }
};

constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

// One overlay of the command tree.
struct OverlayEntry {
  std::string condition;  // the text of its "*if*"
  Span span;              // its "*if*" value; empty when it has none
  Span whole;             // the overlay object
  std::size_t parent;     // the overlay it stands in, or kNoEntry
  std::size_t owner;      // the member whose node it extends, or kNoEntry for the tree's top
  bool canBeActive;       // the condition can ever hold
};

// One member of the command tree, or the top-level "start" or "end".
struct KeyEntry {
  std::string key;                 // as the document holds it, lower-cased
  Span span;                       // the key as written, quotes included
  Span whole;                      // the key and its value
  const Json::Value* value;        // in the game's document
  std::size_t parent;              // the member it stands in, or kNoEntry
  std::size_t overlay;             // the innermost overlay it stands in, or kNoEntry
  std::vector<std::string> words;  // the words typed for key: itself and its substitutes
  bool reached;                    // a typed line can reach it
  bool root;                       // "start" or "end", not in the tree
  std::string path;                // as findings show it, as in game/[room=hall]/open/drawer
};

// One use of a variable by name.
struct VariableUse {
  enum class Kind { kSet, kRead, kTest };
  Kind kind;
  std::string name;
  Span nameSpan;      // the name in the text
  Span token;         // the whole string that holds it
  std::string value;  // the value set or tested, when written out
  bool literal;       // value is written out
  std::size_t key;    // the member whose action or overlay holds it, or kNoEntry
};

// One c: line.
struct CommandLine {
  std::string line;  // the text after "c:", as written
  Span token;
  std::size_t key;      // the member whose action holds it
  std::size_t overlay;  // the innermost overlay above it, or kNoEntry
};

class GameIndex {
 public:
  // Indexes game, loaded with its text kept; game must outlive the index.
  explicit GameIndex(const Game& game);

  const Game& game() const { return game_; }
  const std::vector<KeyEntry>& keys() const { return keys_; }
  const std::vector<OverlayEntry>& overlays() const { return overlays_; }
  const std::vector<VariableUse>& uses() const { return uses_; }
  const std::vector<CommandLine>& commands() const { return commands_; }

  // The innermost key whose key text holds offset, or kNoEntry.
  std::size_t keyAt(std::size_t offset) const;
  // The key whose value is value, or kNoEntry.
  std::size_t keyOfValue(const Json::Value* value) const;
  // The use whose name holds offset, else one whose string holds it; null when none.
  const VariableUse* useAt(std::size_t offset) const;
  const CommandLine* commandAt(std::size_t offset) const;

  // The variable names used anywhere, in byte order.
  std::vector<std::string> names() const;
  // The uses of name, in the file's order.
  std::vector<const VariableUse*> usesOf(const std::string& name) const;

  // The typed lines that reach key, at most limit of them: each word of the
  // path to it, or a substitute, joined by blanks.
  std::vector<std::string> typedLines(std::size_t key, std::size_t limit) const;
  // The conditions of the overlays above key, outermost first.
  std::vector<std::string> conditionsOf(std::size_t key) const;

 private:
  class Builder;

  const Game& game_;
  std::vector<KeyEntry> keys_;
  std::vector<OverlayEntry> overlays_;
  std::vector<VariableUse> uses_;
  std::vector<CommandLine> commands_;
  std::unordered_map<const Json::Value*, std::size_t> keyOfValue_;
};

// The decoded bytes of the JSON string that starts with the quote at
// text[offset], with the offset in text of each decoded byte (and one more,
// of the closing quote). False when no well-formed string starts there.
struct DecodedString {
  std::string bytes;
  std::vector<std::size_t> at;
  std::size_t end = 0;  // just past the closing quote
};
bool decodeString(const std::string& text, std::size_t offset, DecodedString* decoded);

// Copies the JSON text into *replaced with each lone UTF-16 surrogate that
// its strings escape (a high one, \ud800 to \udbff, not followed by a low
// one's escape, or a low one, \udc00 to \udfff, after none) escaped as
// \ufffd, the replacement character, one code unit as well; *first is the
// first of them as written. False, copying nothing, when there is none.
bool replaceLoneSurrogates(std::string_view text, std::string* replaced, std::string* first);

// text as the content of a JSON string, without the quotes.
std::string escapeString(const std::string& text);

}  // namespace thicket::lsp

#endif  // LSP_GAME_INDEX_H_
