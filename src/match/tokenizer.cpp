/*
 * Splits typed lines into lower-cased words and lists the variants that matching tries for each
 * word. A 256-entry table built once from kDelimiters classifies each byte. tokenizeLowered
 * lower-cases the line and finds word boundaries in one pass, and tokenizeInto copies those views
 * into strings. The variants of a word are the word itself and, when the synonym table maps it to
 * a different word, that word.
 */
#include "match/tokenizer.h"

#include <array>

#include "game/command_tree.h"
#include "game/normalize.h"

namespace thicket {

// Bytes outside this list, such as '=' and '_', stay inside words.
const char kDelimiters[] = " \r\n\t\"',.:;/?`~!@#$%^&*()-+[]{}\\|<>";

namespace {

std::array<bool, 256> makeDelimiterSet() {
  // The braces zero-initialise the table, so every byte not listed is false.
  std::array<bool, 256> set{};
  for (const char* p = kDelimiters; *p != '\0'; ++p) {
    // The cast maps bytes above 127 to indexes 128 to 255 instead of negative ones.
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

void tokenizeLowered(std::string_view line, std::string* lowered,
                     std::vector<std::string_view>* words) {
  // One pass lower-cases the line and finds where its words start and end.
  lowered->resize(line.size());
  // lowered has the line's length, so an offset in the line is the same offset in *lowered.
  char* const out = lowered->data();
  words->clear();
  std::size_t start = 0;
  bool inWord = false;
  for (std::size_t pos = 0; pos < line.size(); ++pos) {
    const char c = line[pos];
    const bool delimiter = isDelimiter(c);
    out[pos] = lowercaseByte(c);
    // The state flips on each boundary: in "a,b" the 'a' opens a word at 0, the ',' closes it as
    // "a" and the 'b' opens one at 2.
    if (delimiter == inWord) {
      if (inWord) words->emplace_back(out + start, pos - start);
      start = pos;
      inWord = !delimiter;
    }
  }
  // A word that runs to the end of the line has no delimiter after it to close it.
  if (inWord) words->emplace_back(out + start, line.size() - start);
}

void tokenizeInto(std::string_view line, WordList* words) {
  std::string lowered;
  // The views point into this local string, so they are copied into owned strings before it goes
  // away.
  std::vector<std::string_view> views;
  tokenizeLowered(line, &lowered, &views);
  // Strings already in the list are assigned to, so they keep their buffers.
  words->resize(views.size());
  for (std::size_t i = 0; i < views.size(); ++i) (*words)[i].assign(views[i]);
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
  std::string_view views[2];
  const std::size_t count = variantsOf(synonyms, word, hash, views);
  variants->resize(count);
  for (std::size_t i = 0; i < count; ++i) (*variants)[i].assign(views[i]);
}

std::size_t variantsOf(const SynonymTable& synonyms, std::string_view word, std::uint64_t hash,
                       std::string_view variants[2]) {
  variants[0] = word;
  const std::string* canonical = synonyms.wordOf(word, hash);
  // Only one step is taken, and a word that maps to itself yields one variant.
  if (canonical == nullptr || *canonical == word) return 1;
  // This view points into the synonym table's storage.
  variants[1] = *canonical;
  return 2;
}

}  // namespace thicket
