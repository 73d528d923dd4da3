#include "match/tokenizer.h"

#include <array>

#include "game/command_tree.h"
#include "game/normalize.h"

namespace thicket {

const char kDelimiters[] = " \r\n\t\"',.:;/?`~!@#$%^&*()-+[]{}\\|<>";

namespace {

std::array<bool, 256> makeDelimiterSet() {
  std::array<bool, 256> set{};
  for (const char* p = kDelimiters; *p != '\0'; ++p) {
    set[static_cast<unsigned char>(*p)] = true;
  }
  return set;
}

const std::array<bool, 256> kDelimiterSet = makeDelimiterSet();

}  // namespace

bool isDelimiter(char c) { return kDelimiterSet[static_cast<unsigned char>(c)]; }

std::size_t findDelimiter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isDelimiter(text[i])) return i;
  }
  return std::string_view::npos;
}

void tokenizeInto(std::string_view line, WordList* words) {
  // Strings already in the list are assigned to, so they keep their buffers.
  std::size_t count = 0;
  std::size_t pos = 0;
  const std::size_t length = line.size();
  while (pos < length) {
    while (pos < length && isDelimiter(line[pos])) ++pos;
    if (pos == length) break;
    const std::size_t start = pos;
    while (pos < length && !isDelimiter(line[pos])) ++pos;
    if (count == words->size()) words->emplace_back();
    std::string& word = (*words)[count++];
    word.assign(line.data() + start, pos - start);
    lowercaseInPlace(word);
  }
  words->resize(count);
}

WordList tokenizeInput(std::string_view line) {
  WordList words;
  tokenizeInto(line, &words);
  return words;
}

VariantList buildVariants(const SynonymTable& synonyms, const std::string& word) {
  VariantList variants;
  buildVariantsInto(synonyms, word, &variants);
  return variants;
}

void buildVariantsInto(const SynonymTable& synonyms, const std::string& word,
                       VariantList* variants) {
  buildVariantsInto(synonyms, word, hashKey(word), variants);
}

void buildVariantsInto(const SynonymTable& synonyms, const std::string& word,
                       std::uint64_t hash, VariantList* variants) {
  const std::string* canonical = synonyms.wordOf(word, hash);
  const bool differs = canonical != nullptr && *canonical != word;
  variants->resize(differs ? 2 : 1);
  (*variants)[0] = word;
  if (differs) (*variants)[1] = *canonical;
}

}  // namespace thicket
