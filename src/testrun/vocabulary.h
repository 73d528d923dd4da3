// The lines that exploration types: commands at the prompt and answers to
// questions, gathered from the game's command tree.
#ifndef TESTRUN_VOCABULARY_H_
#define TESTRUN_VOCABULARY_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game/document.h"
#include "game/synonyms.h"

namespace thicket::testrun {

// Lines of vocabulary kept at most, of commands and of answers each: a huge
// game is explored through its first lines rather than not at all.
constexpr std::size_t kMaxVocabularyLines = 5000;

// The lines exploration types: for commands, every path of keys that a typed
// line reaches through the command tree and its overlays ("open door"; a key
// that only a synonym reaches is typed as that synonym, see walkTree) and
// every synonym word; for questions, every value that an overlay condition
// compares with, and every command path that continues a c: line whose text
// before its first % reference is a command path ("yes" for "c:answer
// %answer%" and the path "answer yes"), since the answer completes that line.
// Sorted, without repeats. Only lines that reach the game whole when typed
// are kept: none is empty, holds a NUL or a line feed, ends in a carriage
// return or passes the console's 1023 bytes; the paths that no line reaches
// are counted with them.
struct Vocabulary {
  std::vector<std::string> commands;
  std::vector<std::string> answers;
  bool cut = false;            // lines were left out past kMaxVocabularyLines
  std::size_t untypable = 0;   // lines left out that no typed line carries
};

Vocabulary gatherVocabulary(const Document& document, const SynonymTable& synonyms);

// Whether line, written as one line of a walkthrough, reaches the game as it
// stands: the console cuts a line at a NUL and after 1023 bytes, skips an
// empty one, ends one at a line feed and takes a carriage return before it
// for part of the line end.
bool typedWhole(std::string_view line);

}  // namespace thicket::testrun

#endif  // TESTRUN_VOCABULARY_H_
