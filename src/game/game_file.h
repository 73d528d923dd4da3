// Game file loading: reading and parsing the JSON document, and the whole
// loading sequence that turns a path into a playable document.
#ifndef GAME_GAME_FILE_H_
#define GAME_GAME_FILE_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <json/reader.h>
#include <json/value.h>

#include "game/document.h"
#include "game/synonyms.h"

namespace thicket {

// Loading errors shown to the player as they stand.
extern const char kErrorOpening[];
extern const char kSyntaxErrorPrefix[];
extern const char kNotAnObject[];

// Every message that ends a load, but the syntax error's prefix: the two above
// and the three of the synonym list (game/synonyms.h).
constexpr std::size_t kLoadingMessageCount = 5;
extern const char* const kLoadingMessages[kLoadingMessageCount];

// Default game file, in the working directory.
extern const char kDefaultGamePath[];

// A load error: the player's message, and for a syntax error where JsonCpp's
// reader places it: line and column counted from 1, the column in bytes, as
// its report names them first; 0 and 0 when the error has no place.
struct LoadError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;
};

// A new reader with the settings of game files, described at parseGameText.
std::unique_ptr<Json::CharReader> newGameReader();

// Parses JSON text: comments allowed, text after the first value ignored,
// repeated keys accepted (the later wins); trailing commas, a byte order mark,
// single quotes and special floats rejected; at most 1000 levels of nesting.
// On failure returns false with "Syntax error:\n" and the reader's report in *err.
bool parseGameText(std::string_view text, Json::Value* document, std::string* err);
// The same, with the place of a syntax error.
bool parseGameText(std::string_view text, Json::Value* document, LoadError* error);

// Longest game file read. A typical document takes about five times the
// bytes of its text in memory, arrays of empty values about fifty times, and
// arrays nested in arrays, the worst, about eighty: some 5.3 GB for a file of
// this size.
constexpr std::size_t kMaxGameFileBytes = std::size_t{64} << 20;

// Reads the whole file at path, as bytes, into *text. On failure returns
// false with *error set to the errno of the call that failed (EISDIR for a
// directory), EFBIG when the file holds more than maxBytes, or ENOMEM when it
// does not fit in memory; *text is then empty. A regular file that long is
// refused before a byte is read; a pipe or a device is read until it passes
// the limit, since it may never end. Anything is read once, so a pipe or a
// FIFO can be read.
bool readWholeFile(const std::string& path, std::size_t maxBytes, std::string* text, int* error);

// The error of a file refused for what it is rather than for a failed call:
// not a regular file (a FIFO, a device, a socket, a folder opened for
// reading). No errno says that; every errno is positive.
constexpr int kNotRegularFile = -1;

// Opens path with flags (O_CREAT making it with mode) without ever waiting
// on it, as a FIFO or a device opened for reading would: anything but a
// regular file is refused with *error kNotRegularFile, but for a folder that
// open itself refuses (EISDIR). Returns the descriptor, which blocks again,
// or -1 with *error set; *info, when given, gets the file's status.
int openRegularFile(const std::string& path, int flags, mode_t mode, int* error,
                    struct stat* info);

// As readWholeFile, for a file that must be a regular file: opened as
// openRegularFile does, never waiting, and refused with kNotRegularFile when
// it is not one.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string* text,
                     int* error);

// Reads the whole file at path, as bytes, into *text. Returns false, where
// loading gives kErrorOpening, when the path cannot be opened or read (a
// directory), holds more than kMaxGameFileBytes, or does not fit in memory;
// *text is then empty. A regular file that long is refused before a byte is
// read; a pipe or a device is read until it passes the limit, since it may
// never end. Anything is read once, so a pipe or a FIFO can be loaded.
bool readGameText(const std::string& path, std::string* text);

// Reads the file at path (in binary, as bytes) and parses it. A path that
// cannot be opened or read as a file, or holds more than kMaxGameFileBytes,
// gives kErrorOpening in *err; a regular file that long is refused before
// a byte of it is read. Running out of memory while parsing also gives
// kErrorOpening, and leaves *document null.
bool loadGameFile(const std::string& path, Json::Value* document, std::string* err);

// The loading sequence on text already read, into the one document: read
// the text (through JsonCpp where the document's reader leaves it, which
// then gives the message of a syntax error), check the top level is an
// object (or null) and fill the synonym table. text must outlive *document.
// Text longer than kMaxGameFileBytes gives kErrorOpening, as a file that
// long does. On failure returns false with the player's message in *err and
// *document empty; running out of memory at any step gives kErrorOpening.
// Programs load through Game (game/game.h), which calls this.
bool loadDocument(std::string_view text, Document* document, SynonymTable& synonyms,
                  LoadError* error);

// The same loading sequence through a JsonCpp document: parse, check the top
// level is an object (or null), lower-case the keys and fill the synonym
// table. Text
// longer than kMaxGameFileBytes gives kErrorOpening, as a file that long
// does. On failure returns false with the player's message in *err; running
// out of memory at any step gives kErrorOpening and leaves *document null.
bool loadGameText(std::string_view text, Json::Value* document,
                  SynonymTable& synonyms, std::string* err);

}  // namespace thicket

#endif  // GAME_GAME_FILE_H_
