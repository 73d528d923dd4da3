#include "driver/vocabulary.h"

#include <set>
#include <string_view>

#include "console/console.h"
#include "game/normalize.h"
#include "match/tokenizer.h"
#include "match/tree_walk.h"

namespace thicket::driver {

namespace {

// Whether a typed line can carry text whole: the console cuts a line at its
// first NUL and after 1023 bytes.
bool typable(const std::string& text) { return cutTypedLine(text).size() == text.size(); }

// Adds each word of text, lower-cased, while there is room.
void addWords(const std::string& text, std::set<std::string>* words) {
  if (!typable(text)) return;
  std::string word;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !isDelimiter(text[i])) {
      word += lowercaseByte(text[i]);
    } else if (!word.empty()) {
      if (words->size() < kMaxVocabularyWords) words->insert(word);
      word.clear();
    }
  }
}

// Gathers the words of every key that matching can read.
class KeyWords : public DocumentTreeVisitor {
 public:
  explicit KeyWords(std::set<std::string>* words) : words_(words) {}

  bool enterMember(const DocumentTreeMember& member) override {
    // A key that starts with "*", such as "*hidden*", which only a synonym reaches, is
    // read by matching but offered to no one.
    const std::string_view key = member.key;
    if (!member.reached || key.empty() || key.front() == '*' ||
        words_->size() >= kMaxVocabularyWords) {
      return false;
    }
    addWords(std::string(key), words_);
    return true;
  }
  bool enterOverlay(const Document::Value&, Json::ArrayIndex, const Condition*) override {
    return words_->size() < kMaxVocabularyWords;
  }

 private:
  std::set<std::string>* words_;
};

}  // namespace

std::vector<std::string> gameVocabulary(const Document& document, const SynonymTable& synonyms) {
  std::set<std::string> words;
  KeyWords keyWords(&words);
  walkTree(document, document.topLevel("game"), synonyms, keyWords);
  for (const auto& [substitute, word] : synonyms) {
    addWords(substitute, &words);
    addWords(word, &words);
  }
  return std::vector<std::string>(words.begin(), words.end());
}

}  // namespace thicket::driver
