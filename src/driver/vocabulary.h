// The words a player of a game may type, for completing them on a terminal.
#ifndef DRIVER_VOCABULARY_H_
#define DRIVER_VOCABULARY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "game/document.h"
#include "game/synonyms.h"

namespace thicket::driver {

// At most this many words are gathered, so that a huge game costs bounded
// memory at start.
constexpr std::size_t kMaxVocabularyWords = 100000;

// The words of the keys that matching can read, in the command tree ("game")
// and its overlays, and the synonym words and their substitutes: sorted,
// lower case, each once. Keys such as "*if*" and "", null members, overlays
// that can never be active and keys that no typed line can carry (a NUL, more
// than 1023 bytes) are left out; a key of several words gives each.
std::vector<std::string> gameVocabulary(const Document& document, const SynonymTable& synonyms);

}  // namespace thicket::driver

#endif  // DRIVER_VOCABULARY_H_
