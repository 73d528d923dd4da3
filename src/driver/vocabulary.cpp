#include "driver/vocabulary.h"

#include <set>

#include "actions/play_game.h"
#include "game/normalize.h"
#include "match/tokenizer.h"

namespace {

// Adds each word of text, lower-cased, while there is room.
void addWords(const std::string& text, std::set<std::string>* words) {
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

}  // namespace

std::vector<std::string> gameVocabulary(const Json::Value& document, const SynonymTable& synonyms) {
  std::set<std::string> words;
  // An explicit stack: a game controls how deep its tree goes.
  std::vector<const Json::Value*> stack = {&topLevelMember(document, "game")};
  while (!stack.empty() && words.size() < kMaxVocabularyWords) {
    const Json::Value* node = stack.back();
    stack.pop_back();
    if (node->isArray()) {
      for (const Json::Value& element : *node) {
        if (element.isObject() || element.isArray()) stack.push_back(&element);
      }
      continue;
    }
    if (!node->isObject()) continue;
    for (auto member = node->begin(); member != node->end(); ++member) {
      const std::string key = member.name();
      if (key.empty()) continue;
      if (key == "*status*") {
        stack.push_back(&*member);
        continue;
      }
      if (key.front() == '*') continue;
      addWords(key, &words);
      if (member->isObject()) stack.push_back(&*member);
    }
  }
  for (const auto& [substitute, word] : synonyms) {
    addWords(substitute, &words);
    addWords(word, &words);
  }
  return std::vector<std::string>(words.begin(), words.end());
}
