/*
 * Indexes a loaded game's source text. Builder walks the game tree as a TreeVisitor and records a
 * KeyEntry for each member it enters and for the top-level start and end actions, plus an
 * OverlayEntry for each overlay. It also records each variable set, tested or read as a
 * VariableUse, and each command line, all tied to byte spans of the text. decodeString maps every
 * decoded byte back to its offset in the JSON source, which is how spans inside escaped strings
 * are placed. After the build, uses are sorted by name position. The lookups scan by offset, while
 * typedLines and conditionsOf follow parent indexes up the key and overlay chains.
 */
#include "lsp/game_index.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "actions/directive.h"
#include "game/game.h"
#include "check/finding.h"
#include "check/source_scan.h"
#include "match/tree_walk.h"
#include "vars/condition.h"
#include "vars/variable_table.h"

namespace thicket::lsp {

namespace {

// Returns -1 for any byte that is not a hex digit, for example 'g'.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// False when fewer than four characters remain or any of them is not hex; the digits read most
// significant first, so "00e9" gives 0xE9.
bool readHex4(std::string_view text, std::size_t at, unsigned* value) {
  if (at + 4 > text.size()) return false;
  *value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit = hexValue(text[at + i]);
    if (digit < 0) return false;
    *value = *value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

// Encodes a code point in 1 to 4 bytes; for example, 0xE9 becomes 0xC3 0xA9. A surrogate that was
// left unpaired falls in the three-byte branch.
void appendUtf8(unsigned code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

// Decodes the JSON string whose opening quote is at offset. decoded->at[k] is the source offset of
// the character or escape that produced byte k, plus one final entry at the closing quote, so at
// holds bytes.size() + 1 entries. Returns false when offset is not at a quote, the string is
// unterminated, or an escape is unknown or malformed.
bool decodeString(const std::string& text, std::size_t offset, DecodedString* decoded) {
  decoded->bytes.clear();
  decoded->at.clear();
  if (offset >= text.size() || text[offset] != '"') return false;
  std::size_t i = offset + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      // The closing quote's entry is the end offset for spans that reach the last byte.
      decoded->at.push_back(i);
      decoded->end = i + 1;
      return true;
    }
    const std::size_t start = i;
    if (c != '\\') {
      decoded->bytes.push_back(c);
      ++i;
    } else {
      if (i + 1 >= text.size()) return false;
      const char e = text[i + 1];
      i += 2;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          decoded->bytes.push_back(e);
          break;
        case 'b':
          decoded->bytes.push_back('\b');
          break;
        case 'f':
          decoded->bytes.push_back('\f');
          break;
        case 'n':
          decoded->bytes.push_back('\n');
          break;
        case 'r':
          decoded->bytes.push_back('\r');
          break;
        case 't':
          decoded->bytes.push_back('\t');
          break;
        case 'u': {
          unsigned code = 0;
          if (!readHex4(text, i, &code)) return false;
          i += 4;
          unsigned low = 0;
          if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i] == '\\' &&
              text[i + 1] == 'u' && readHex4(text, i + 2, &low) && low >= 0xDC00 && low <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
          appendUtf8(code, &decoded->bytes);
          break;
        }
        default:
          return false;
      }
    }
    decoded->at.resize(decoded->bytes.size(), start);
  }
  return false;
}

bool replaceLoneSurrogates(std::string_view text, std::string* replaced, std::string* first) {
  const auto surrogate = [&text](std::size_t at, unsigned from, unsigned to) {
    unsigned unit = 0;
    return at + 6 <= text.size() && text[at] == '\\' && text[at + 1] == 'u' &&
           readHex4(text, at + 2, &unit) && unit >= from && unit <= to;
  };
  bool found = false;
  // Outside strings a backslash is no JSON at all, so escapes are found
  // from one backslash to the next.
  for (std::size_t at = text.find('\\'); at != std::string_view::npos;
       at = text.find('\\', at)) {
    if (surrogate(at, 0xD800, 0xDBFF) && surrogate(at + 6, 0xDC00, 0xDFFF)) {
      // A valid pair is skipped whole, all twelve characters.
      at += 12;
      continue;
    }
    if (!surrogate(at, 0xD800, 0xDFFF)) {
      // Skipping the backslash and the character after it keeps an escaped backslash from making
      // its second backslash look like a new escape.
      at += 2;
      continue;
    }
    if (!found) {
      found = true;
      replaced->assign(text);
      first->assign(text.substr(at, 6));
    }
    // Four digits for four, so replaced keeps text's length and the offsets found in text still
    // index it.
    replaced->replace(at + 2, 4, "fffd");
    at += 6;
  }
  return found;
}

std::string escapeString(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Stacks the indexes of the enclosing keys (keys_) and overlays (overlays_), and the path steps
// (chain_) that pathText turns into each key's path.
class GameIndex::Builder : public TreeVisitor {
 public:
  explicit Builder(GameIndex& index) : index_(index), text_(index.game_.text()) {
    // Json::Value gives only value offsets, so the scanned object members supply the key offset
    // for each value offset.
    for (const check::ObjectSite& object : check::scanObjects(text_)) {
      for (const check::MemberSite& member : object.members) keyAt_[member.valueOffset] = member.keyOffset;
    }
    // The synonyms are inverted, so a member named by a synonym's target also lists every word
    // that maps to it.
    for (const auto& entry : index.game_.synonyms()) substitutes_[entry.second].insert(entry.first);
  }

  void build() {
    const Json::Value& document = index_.game_.json();
    if (!document.isObject()) return;
    // Only "game" is walked as a tree; start and end are single actions marked as roots below.
    chain_.push_back(check::PathStep::member("game"));
    walkTree(topLevelMember(document, "game"), index_.game_.synonyms(), *this);
    chain_.pop_back();
    for (const char* name : {"start", "end"}) {
      const Json::Value& action = topLevelMember(document, name);
      if (action.isNull()) continue;
      chain_.push_back(check::PathStep::member(name));
      // start and end count as reached, with their own name as their only word.
      const std::size_t key = addKey(name, action, {name}, true);
      index_.keys_[key].root = true;
      scanAction(action, key);
      chain_.pop_back();
    }
  }

  bool enterMember(const TreeMember& member) override {
    chain_.push_back(check::PathStep::member(member.key));
    std::vector<std::string> words;
    // A key's own text is a typed word only when the walker reports it as the word; an empty key,
    // the default, adds none.
    if (!member.key.empty() && member.word == member.key) words.emplace_back(member.key);
    const auto subs = substitutes_.find(std::string(member.key));
    if (subs != substitutes_.end())
      words.insert(words.end(), subs->second.begin(), subs->second.end());
    // While unreached_ is positive an ancestor was unreached, so this key is unreached whatever
    // the walker says.
    const bool reached = member.reached && unreached_ == 0;
    const std::size_t key = addKey(member.key, member.value, std::move(words), reached);
    keys_.push_back(key);
    if (!member.value.isObject()) {
      scanAction(member.value, key);
    } else if (!member.reached && !member.key.empty()) {
      // No typed line reaches the node, yet its variables are the game's:
      // rename and references must see them, and the outline shows it.
      ++unreached_;
      // Walked by hand with unreached_ raised, so its keys and variables are recorded, though
      // marked unreached.
      walkTree(member.value, index_.game_.synonyms(), *this);
      --unreached_;
    }
    return true;
  }
  void leaveMember() override {
    keys_.pop_back();
    chain_.pop_back();
  }

  bool enterOverlay(const Json::Value& overlay, Json::ArrayIndex element,
                    const Condition* condition) override {
    OverlayEntry entry;
    entry.parent = overlays_.empty() ? kNoEntry : overlays_.back();
    entry.owner = keys_.empty() ? kNoEntry : keys_.back();
    entry.whole = Span{offsetOf(overlay), static_cast<std::size_t>(overlay.getOffsetLimit())};
    // Can be active only when the walker passes a condition.
    entry.canBeActive = condition != nullptr;
    const Json::Value* test = overlay.find(kIfKey.data(), kIfKey.data() + kIfKey.size());
    // A condition is taken from a scalar "if" only; an array or object leaves it empty.
    if (test != nullptr && !test->isArray() && !test->isObject())
      entry.condition = test->asString();
    DecodedString decoded;
    const bool placed = test != nullptr && test->isString() &&
                        decodeString(text_, offsetOf(*test), &decoded) &&
                        decoded.bytes == entry.condition;
    if (placed) entry.span = Span{offsetOf(*test), decoded.end};
    const std::size_t index = index_.overlays_.size();
    // The chain length is saved, so leaveOverlay can pop the one or two steps pushed below.
    pushed_.push_back(chain_.size());
    if (!entry.condition.empty() && test->isString()) {
      chain_.push_back(check::PathStep::condition(conditionText(*test)));
    } else {
      chain_.push_back(check::PathStep::member(kStatusKey));
      // An overlay without a string condition is named by the status key, plus its element index
      // when it sits in an array.
      if (element != kSingleOverlay) chain_.push_back(check::PathStep::element(element));
    }
    index_.overlays_.push_back(std::move(entry));
    overlays_.push_back(index);
    if (placed) {
      const Span token = index_.overlays_[index].span;
      const Condition parsed = parseCondition(decoded.bytes);
      const std::size_t owner = keys_.empty() ? kNoEntry : keys_.back();
      // Only a split condition whose name has no % records a test; its value is literal only when
      // it holds no %.
      if (parsed.split && parsed.name.find('%') == std::string_view::npos) {
        VariableUse use{VariableUse::Kind::kTest,
                        std::string(parsed.name),
                        spanOf(decoded, 0, parsed.name.size()),
                        token,
                        std::string(parsed.value),
                        parsed.value.find('%') == std::string_view::npos,
                        owner};
        index_.uses_.push_back(std::move(use));
      }
      // References in the condition are read from its first byte.
      addReads(decoded, token, 0, owner);
    }
    return true;
  }
  void leaveOverlay() override {
    overlays_.pop_back();
    chain_.resize(pushed_.back());
    pushed_.pop_back();
  }

 private:
  static std::string_view conditionText(const Json::Value& test) {
    const char* begin = nullptr;
    const char* end = nullptr;
    test.getString(&begin, &end);
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
  }

  static std::size_t offsetOf(const Json::Value& value) {
    return static_cast<std::size_t>(value.getOffsetStart());
  }

  static Span spanOf(const DecodedString& decoded, std::size_t from, std::size_t size) {
    // The end is the entry after the last byte, which for a name reaching the string's end is the
    // closing quote.
    return Span{decoded.at[from], decoded.at[from + size]};
  }

  std::size_t addKey(std::string_view name, const Json::Value& value,
                     std::vector<std::string> words, bool reached) {
    KeyEntry entry;
    entry.key = std::string(name);
    const std::size_t valueAt = offsetOf(value);
    const auto key = keyAt_.find(valueAt);
    DecodedString decoded;
    if (key != keyAt_.end() && decodeString(text_, key->second, &decoded)) {
      entry.span = Span{key->second, decoded.end};
    } else {
      // With no key string found, the span is empty at the value's start.
      entry.span = Span{valueAt, valueAt};
    }
    // whole runs from the key to the end of its value.
    entry.whole = Span{entry.span.begin, static_cast<std::size_t>(value.getOffsetLimit())};
    entry.value = &value;
    entry.parent = keys_.empty() ? kNoEntry : keys_.back();
    entry.overlay = overlays_.empty() ? kNoEntry : overlays_.back();
    entry.words = std::move(words);
    entry.reached = reached;
    entry.root = false;
    entry.path = check::pathText(chain_.data(), chain_.size());
    const std::size_t index = index_.keys_.size();
    index_.keys_.push_back(std::move(entry));
    // Keyed by the value's address, so lookups are valid only while game_ and its JSON stay
    // unchanged.
    index_.keyOfValue_.emplace(&value, index);
    return index;
  }

  void scanAction(const Json::Value& action, std::size_t key) {
    if (action.isArray()) {
      for (const Json::Value& element : action) scanAction(element, key);
      return;
    }
    if (!action.isString()) return;
    DecodedString decoded;
    if (!decodeString(text_, offsetOf(action), &decoded)) return;
    const Span token{offsetOf(action), decoded.end};
    Directive directive;
    if (!parseDirective(decoded.bytes, &directive)) {
      // Plain strings are scanned for references from byte 0; directives are scanned from byte 2,
      // where their body begins.
      addReads(decoded, token, 0, key);
      return;
    }
    const std::string& body = directive.body;
    if (directive.letter == kSetLetter) {
      const std::size_t equals = body.find('=');
      // Everything before the first '=' is the name, or the whole body when there is none; then
      // the value is empty and not literal.
      const std::string name = body.substr(0, equals);
      if (name.find('%') == std::string::npos) {
        const bool literal =
            equals != std::string::npos && body.find('%', equals) == std::string::npos;
        index_.uses_.push_back(
            VariableUse{VariableUse::Kind::kSet, name, spanOf(decoded, 2, name.size()), token,
                        literal ? body.substr(equals + 1) : std::string(), literal, key});
      }
    } else if (directive.letter == kCommandLetter) {
      index_.commands_.push_back(
          CommandLine{body, token, key, overlays_.empty() ? kNoEntry : overlays_.back()});
    }
    addReads(decoded, token, 2, key);
  }

  // The references of the decoded text of the string token from from on,
  // paired as substitution pairs them.
  void addReads(const DecodedString& decoded, Span token, std::size_t from, std::size_t key) {
    const std::string_view text(decoded.bytes);
    std::size_t open = 0;
    std::size_t close = 0;
    while (nextReference(text, from, &open, &close)) {
      index_.uses_.push_back(VariableUse{
          VariableUse::Kind::kRead, std::string(text.substr(open + 1, close - open - 1)),
          spanOf(decoded, open + 1, close - open - 1), token, std::string(), false, key});
      // The search resumes after the close, so each reference is recorded once, in text order.
      from = close + 1;
    }
  }

  GameIndex& index_;
  const std::string& text_;
  std::unordered_map<std::size_t, std::size_t> keyAt_;  // key offset by value offset
  std::map<std::string, std::set<std::string>> substitutes_;
  std::vector<std::size_t> keys_;
  std::vector<std::size_t> overlays_;
  std::vector<check::PathStep> chain_;
  std::vector<std::size_t> pushed_;
  int unreached_ = 0;  // nodes walked below one that no typed line reaches
};

GameIndex::GameIndex(const Game& game) : game_(game) {
  Builder builder(*this);
  builder.build();
  // The stable sort keeps uses that start at the same offset in build order.
  std::stable_sort(uses_.begin(), uses_.end(), [](const VariableUse& a, const VariableUse& b) {
    return a.nameSpan.begin < b.nameSpan.begin;
  });
}

std::size_t GameIndex::keyAt(std::size_t offset) const {
  std::size_t found = kNoEntry;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // Scans every key; when several spans contain offset, the last in build order wins.
    if (keys_[i].span.contains(offset)) found = i;
  }
  return found;
}

std::size_t GameIndex::keyOfValue(const Json::Value* value) const {
  const auto it = keyOfValue_.find(value);
  return it == keyOfValue_.end() ? kNoEntry : it->second;
}

const VariableUse* GameIndex::useAt(std::size_t offset) const {
  const VariableUse* inToken = nullptr;
  for (const VariableUse& use : uses_) {
    // A name span touching offset wins at once; otherwise the first use whose token contains
    // offset is returned.
    if (use.nameSpan.touches(offset)) return &use;
    if (inToken == nullptr && use.token.contains(offset)) inToken = &use;
  }
  return inToken;
}

const CommandLine* GameIndex::commandAt(std::size_t offset) const {
  for (const CommandLine& command : commands_) {
    if (command.token.contains(offset)) return &command;
  }
  return nullptr;
}

std::vector<std::string> GameIndex::names() const {
  std::set<std::string> names;
  for (const VariableUse& use : uses_) names.insert(use.name);
  return std::vector<std::string>(names.begin(), names.end());
}

std::vector<const VariableUse*> GameIndex::usesOf(const std::string& name) const {
  std::vector<const VariableUse*> found;
  for (const VariableUse& use : uses_) {
    if (use.name == name) found.push_back(&use);
  }
  return found;
}

std::vector<std::string> GameIndex::typedLines(std::size_t key, std::size_t limit) const {
  std::vector<const std::vector<std::string>*> steps;
  for (std::size_t at = key; at != kNoEntry; at = keys_[at].parent) {
    if (keys_[at].key.empty()) continue;  // a default adds no word
    // One ancestor with no typed words means no line reaches the key at all, so the result is
    // empty.
    if (keys_[at].words.empty()) return {};
    steps.push_back(&keys_[at].words);
  }
  std::reverse(steps.begin(), steps.end());
  std::vector<std::string> lines;
  std::vector<std::size_t> choice(steps.size(), 0);
  while (lines.size() < limit) {
    std::string line;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (i != 0) line += ' ';
      line += (*steps[i])[choice[i]];
    }
    lines.push_back(std::move(line));
    std::size_t i = steps.size();
    while (i != 0 && ++choice[i - 1] == steps[i - 1]->size()) choice[--i] = 0;
    if (i == 0) break;
  }
  return lines;
}

std::vector<std::string> GameIndex::conditionsOf(std::size_t key) const {
  std::vector<std::string> conditions;
  for (std::size_t at = key; at != kNoEntry; at = keys_[at].parent) {
    // Each key adds the overlays from its own up to, but not including, the overlay its parent
    // sits in, so no condition is counted twice.
    const std::size_t stop =
        keys_[at].parent == kNoEntry ? kNoEntry : keys_[keys_[at].parent].overlay;
    for (std::size_t o = keys_[at].overlay; o != kNoEntry && o != stop; o = overlays_[o].parent) {
      conditions.push_back(overlays_[o].condition);
    }
  }
  // Collected innermost first, so reversing puts the outermost condition first.
  std::reverse(conditions.begin(), conditions.end());
  return conditions;
}

}  // namespace thicket::lsp
