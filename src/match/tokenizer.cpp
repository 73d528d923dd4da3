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
  WordList words;
  const std::size_t length = line.size();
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
  VariantList variants{word};
  const auto it = synonyms.find(word);
  if (it != synonyms.end() && it->second != word) variants.push_back(it->second);
  return variants;
}
