// Completing a half-typed word from a game's vocabulary, for the line editor.
#ifndef CONSOLE_COMPLETION_H_
#define CONSOLE_COMPLETION_H_

#include <string>
#include <vector>

namespace thicket {

// What Tab adds to prefix, given words sorted and in lower case: the rest of
// the only word that starts with prefix and a blank; else what all the words
// that start with it share beyond it, never ending inside a UTF-8 character;
// "" when none does or they share no more. prefix is compared with its ASCII
// letters in lower case.
std::string completeWord(const std::vector<std::string>& words, const std::string& prefix);

}  // namespace thicket

#endif  // CONSOLE_COMPLETION_H_
