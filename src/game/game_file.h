// Game file loading: reading and parsing the JSON document, and the whole
// loading sequence that turns a path into a playable document.
#ifndef GAME_GAME_FILE_H_
#define GAME_GAME_FILE_H_

#include <cstddef>
#include <string>

#include <json/value.h>

#include "vars/variable_table.h"

// Loading errors shown to the player as they stand.
extern const char kErrorOpening[];
extern const char kSyntaxErrorPrefix[];
extern const char kNotAnObject[];

// Default game file, in the working directory.
extern const char kDefaultGamePath[];

// Parses JSON text: comments allowed, text after the first value ignored,
// repeated keys accepted (the later wins); trailing commas, a byte order mark,
// single quotes and special floats rejected; at most 1000 levels of nesting.
// On failure returns false with "Syntax error:\n" and the reader's report in *err.
bool parseGameText(const std::string& text, Json::Value* document, std::string* err);

// Longest game file read: its document takes about ten times as much memory.
constexpr std::size_t kMaxGameFileBytes = std::size_t{256} << 20;

// Reads the file at path (in binary, as bytes) and parses it. A path that
// cannot be opened or read as a file, or holds more than kMaxGameFileBytes,
// gives kErrorOpening in *err.
bool loadGameFile(const std::string& path, Json::Value* document, std::string* err);

// The loading sequence on text already read: parse, check the top level is
// an object (or null), lower-case the keys and fill the synonym table. On
// failure returns false with the player's message in *err.
bool loadGameText(const std::string& text, Json::Value* document,
                  SynonymTable& synonyms, std::string* err);

// The whole loading sequence: load and parse, check the top level is an object
// (or null), lower-case the keys and fill the synonym table. On failure
// returns false with the player's message in *err.
bool loadGame(const std::string& path, Json::Value* document,
              SynonymTable& synonyms, std::string* err);

#endif  // GAME_GAME_FILE_H_
