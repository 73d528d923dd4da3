#include "testrun/vocabulary.h"

#include <set>
#include <utility>

#include "actions/directive.h"
#include "game/document.h"
#include "console/console.h"
#include "match/tokenizer.h"
#include "match/tree_walk.h"

namespace thicket::testrun {

namespace {

// Words in one command path at most.
constexpr std::size_t kMaxPathWords = 6;

// The lines of vocabulary gathered so far, of one kind, and those left out.
struct Gathered {
  std::set<std::string> lines;
  std::set<std::string> untypable;
  bool cut = false;

  void offer(const std::string& line) {
    if (!typedWhole(line)) {
      untypable.insert(line);
    } else if (lines.size() < kMaxVocabularyLines) {
      lines.insert(line);
    } else if (lines.count(line) == 0) {
      cut = true;
    }
  }
};

// Adds to *prefixes the words before the first % of each c: line in action
// that holds one, when they end where a word ends: the words that a
// substituted value completes.
void gatherCommandPrefixes(const Document& document, Document::Ref action,
                           std::vector<WordList>* prefixes) {
  if (action == nullptr) return;
  if (Document::isArray(action)) {
    for (const Document::Ref element : document.elements(action)) {
      gatherCommandPrefixes(document, element, prefixes);
    }
    return;
  }
  Directive directive;
  if (!Document::isString(action) ||
      !parseDirective(std::string(document.text(action)), &directive) ||
      directive.letter != kCommandLetter) {
    return;
  }
  const std::size_t percent = directive.body.find('%');
  if (percent == std::string::npos) return;
  const std::string_view before = std::string_view(directive.body).substr(0, percent);
  if (!before.empty() && !isDelimiter(before.back())) return;
  prefixes->push_back(tokenizeInput(before));
}

// Gathers the lines of the command tree: every path of keys ("open door"),
// every value that a condition compares a variable with, and the words
// before the references of c: lines.
class TreeLines : public DocumentTreeVisitor {
 public:
  TreeLines(const Document& document, Gathered* commands, Gathered* answers,
            std::vector<WordList>* prefixes)
      : document_(document), commands_(commands), answers_(answers), prefixes_(prefixes) {}

  bool enterMember(const DocumentTreeMember& member) override {
    const Path& at = paths_.back();
    const std::string_view word = member.reached ? member.word : member.key;
    const std::string line = word.empty()         ? at.line
                             : at.line.empty()    ? std::string(word)
                                                  : at.line + " " + std::string(word);
    // A path that no typed line reaches is left out, and said to be.
    if (!member.reached) {
      commands_->untypable.insert(line);
      return false;
    }
    if (!line.empty()) commands_->offer(line);
    const bool object = Document::isObject(&member.value);
    if (!object) gatherCommandPrefixes(document_, &member.value, prefixes_);
    if (!object || member.key.empty() || at.words + 1 >= kMaxPathWords) {
      return false;
    }
    paths_.push_back(Path{line, at.words + 1});
    return true;
  }
  void leaveMember() override { paths_.pop_back(); }

  bool enterOverlay(const Document::Value&, Json::ArrayIndex,
                    const Condition* condition) override {
    // A value compared with as written, that an answer can give.
    if (condition != nullptr && condition->split && !condition->value.empty() &&
        condition->value.find('%') == std::string_view::npos) {
      answers_->offer(std::string(condition->value));
    }
    Path same = paths_.back();  // an overlay's words join its owner's
    paths_.push_back(std::move(same));
    return true;
  }
  void leaveOverlay() override { paths_.pop_back(); }

 private:
  struct Path {
    std::string line;   // the keys so far, a blank between each two
    std::size_t words;  // how many
  };

  const Document& document_;
  Gathered* commands_;
  Gathered* answers_;
  std::vector<WordList>* prefixes_;
  std::vector<Path> paths_{Path{"", 0}};
};

// Whether typed, a word of a line, is matched as word.
bool sameWord(const SynonymTable& synonyms, const std::string& typed, const std::string& word) {
  for (const std::string& variant : buildVariants(synonyms, typed)) {
    for (const std::string& other : buildVariants(synonyms, word)) {
      if (variant == other) return true;
    }
  }
  return false;
}

// Offers as answers the rest of each command line that begins with the
// words of a prefix.
void offerCompletions(const std::vector<WordList>& prefixes, const std::set<std::string>& commands,
                      const SynonymTable& synonyms, Gathered* answers) {
  for (const std::string& line : commands) {
    const WordList words = tokenizeInput(line);
    for (const WordList& prefix : prefixes) {
      if (prefix.size() >= words.size()) continue;
      std::size_t i = 0;
      while (i < prefix.size() && sameWord(synonyms, prefix[i], words[i])) ++i;
      if (i < prefix.size()) continue;
      std::string rest = words[i];
      while (++i < words.size()) rest += " " + words[i];
      answers->offer(rest);
    }
  }
}

}  // namespace

bool typedWhole(std::string_view line) {
  return !line.empty() && cutTypedLine(line).size() == line.size() &&
         line.find('\n') == std::string_view::npos && line.back() != '\r';
}

Vocabulary gatherVocabulary(const Document& document, const SynonymTable& synonyms) {
  Gathered commands;
  Gathered answers;
  std::vector<WordList> prefixes;
  TreeLines lines(document, &commands, &answers, &prefixes);
  walkTree(document, document.topLevel("game"), synonyms, lines);
  gatherCommandPrefixes(document, document.topLevel("start"), &prefixes);
  gatherCommandPrefixes(document, document.topLevel("end"), &prefixes);
  for (const auto& [word, canonical] : synonyms) commands.offer(word);
  offerCompletions(prefixes, commands.lines, synonyms, &answers);
  Vocabulary vocabulary;
  vocabulary.commands.assign(commands.lines.begin(), commands.lines.end());
  vocabulary.answers.assign(answers.lines.begin(), answers.lines.end());
  vocabulary.cut = commands.cut || answers.cut;
  vocabulary.untypable = commands.untypable.size() + answers.untypable.size();
  return vocabulary;
}

}  // namespace thicket::testrun
