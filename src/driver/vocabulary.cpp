#include "driver/vocabulary.h"

#include <set>

#include "actions/play_game.h"
#include "console/console.h"
#include "game/normalize.h"
#include "match/command_tree.h"
#include "match/tokenizer.h"

namespace {

constexpr char kStatusKey[] = "*status*";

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

}  // namespace

std::vector<std::string> gameVocabulary(const Json::Value& document, const SynonymTable& synonyms) {
  std::set<std::string> words;
  // The nodes matching can reach: the command tree, each object member of
  // one, and each overlay that has a condition ("*status*" as an object, or
  // the objects of an array; nothing nested deeper). An explicit stack: a
  // game controls how deep its tree goes.
  std::vector<const Json::Value*> stack = {&topLevelMember(document, "game")};
  std::string conditionText;
  Condition condition;
  const auto pushOverlay = [&](const Json::Value& overlay) {
    if (overlay.isObject() && readCondition(overlay, &conditionText, &condition)) {
      stack.push_back(&overlay);
    }
  };
  while (!stack.empty() && words.size() < kMaxVocabularyWords) {
    const Json::Value* node = stack.back();
    stack.pop_back();
    if (!node->isObject()) continue;
    for (auto member = node->begin(); member != node->end(); ++member) {
      // A null member is a missing one.
      if (member->isNull()) continue;
      const std::string key = member.name();
      if (key == kStatusKey) {
        if (member->isArray()) {
          for (const Json::Value& overlay : *member) pushOverlay(overlay);
        } else {
          pushOverlay(*member);
        }
        continue;
      }
      if (key.empty() || key.front() == '*' || !typable(key)) continue;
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
