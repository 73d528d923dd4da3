// Reading a game file's bytes, once, by the rules of thicket's loading: the
// checker needs the text as well as the document, and a pipe or a FIFO can be
// read only once.
#ifndef CHECK_GAME_TEXT_H_
#define CHECK_GAME_TEXT_H_

#include <string>

// Reads the whole file at path into *text. Returns false, where thicket gives
// kErrorOpening, when the path cannot be opened or read (a directory), holds
// more than kMaxGameFileBytes, or does not fit in memory. A regular file that
// long is refused before a byte is read; a pipe or a device is read until it
// passes the limit, since it may never end.
bool readGameText(const std::string& path, std::string* text);

#endif  // CHECK_GAME_TEXT_H_
