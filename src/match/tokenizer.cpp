#include "match/tokenizer.h"

#include <array>

#include "game/normalize.h"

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

WordList tokenizeInput(std::string& line) {
  lowercaseInPlace(line);
  const std::size_t length = line.size();
  // Count first, so the list is allocated once.
  std::size_t count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!isDelimiter(line[i]) && (i == 0 || isDelimiter(line[i - 1]))) ++count;
  }
  WordList words;
  words.reserve(count);
  std::size_t pos = 0;
  while (pos < length) {
    while (pos < length && isDelimiter(line[pos])) ++pos;
    if (pos == length) break;
    const std::size_t start = pos;
    while (pos < length && !isDelimiter(line[pos])) ++pos;
    words.emplace_back(line, start, pos - start);
  }
  return words;
}

VariantList buildVariants(const SynonymTable& synonyms, const std::string& word) {
  VariantList variants;
  buildVariantsInto(synonyms, word, &variants);
  return variants;
}

void buildVariantsInto(const SynonymTable& synonyms, const std::string& word,
                       VariantList* variants) {
  const auto it = synonyms.find(word);
  const bool canonical = it != synonyms.end() && it->second != word;
  // Assigning into the strings that are already there keeps their buffers.
  variants->resize(canonical ? 2 : 1);
  (*variants)[0] = word;
  if (canonical) (*variants)[1] = it->second;
}
