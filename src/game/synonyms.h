// The synonym table: substitute words that a player may type for the words
// of the command tree.
#ifndef GAME_SYNONYMS_H_
#define GAME_SYNONYMS_H_

#include <string>
#include <unordered_map>

#include <json/value.h>

// Substitute word to canonical word, both lower case. Filled once while
// loading and only read afterwards; hashed, since every input word is looked
// up in it.
using SynonymTable = std::unordered_map<std::string, std::string>;

// Loading errors of the "synonyms" member, shown to the player as they stand.
extern const char kSynonymsNotArray[];
extern const char kInvalidSynonymEntry[];
extern const char kInvalidSynonym[];

// Stores every substitute of the document's "synonyms" member, lower-cased,
// mapped to its lower-cased word; a later substitute replaces an earlier one.
// Adds "synonyms" to the document as null when it is missing. On failure
// returns false with the message in *err; the table may then be partly filled.
bool loadSynonyms(Json::Value& document, SynonymTable& table, std::string* err);

#endif  // GAME_SYNONYMS_H_
