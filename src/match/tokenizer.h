// Input tokenizer: a typed line becomes lower-case words, and each word the
// one or two words that matching tries for it.
#ifndef MATCH_TOKENIZER_H_
#define MATCH_TOKENIZER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/synonyms.h"

namespace thicket {

// The 34 bytes that separate words, in their stored order.
extern const char kDelimiters[];

// True when byte c is one of kDelimiters.
bool isDelimiter(char c);

// Position of the first delimiter in text, or std::string_view::npos.
std::size_t findDelimiter(std::string_view text);

// The words of one line, in line order; none is empty or holds a delimiter.
using WordList = std::vector<std::string>;

// The words tried for one input word: the word, then its canonical word when
// that differs. The default pass of matching uses the empty word alone.
using VariantList = std::vector<std::string>;

// The maximal runs of non-delimiters of line, lower-cased, in *words, whose
// strings keep their storage from line to line. The line is not changed.
void tokenizeInto(std::string_view line, WordList* words);

// The same words as views into *lowered, which receives line lower-cased;
// both keep their storage from line to line.
void tokenizeLowered(std::string_view line, std::string* lowered,
                     std::vector<std::string_view>* words);

// The same, as a new list.
WordList tokenizeInput(std::string_view line);

// The word itself, then its synonym when the table maps it to another word.
VariantList buildVariants(const SynonymTable& synonyms, const std::string& word);

// Fills *variants as buildVariants does, reusing the storage it already has.
void buildVariantsInto(const SynonymTable& synonyms, const std::string& word,
                       VariantList* variants);
// The same for a word whose hashKey is already known.
void buildVariantsInto(const SynonymTable& synonyms, const std::string& word,
                       std::uint64_t hash, VariantList* variants);

// The same as views, in variants[0] and variants[1]: the word's own storage
// and the synonym table's. Returns how many there are, 1 or 2.
std::size_t variantsOf(const SynonymTable& synonyms, std::string_view word, std::uint64_t hash,
                       std::string_view variants[2]);

}  // namespace thicket

#endif  // MATCH_TOKENIZER_H_
