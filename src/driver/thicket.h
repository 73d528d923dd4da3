// Program driver: the loading sequence, the game phase and the exit status.
#ifndef DRIVER_THICKET_H_
#define DRIVER_THICKET_H_

#include <cstddef>
#include <functional>
#include <iosfwd>

#include "console/console.h"

namespace thicket::driver {

// The whole program: loads the game file named by argv[1] (else "game.txt")
// and plays it on the given streams. Returns the exit status: 0 after the
// "end" action, 1 after a loading error has been reported and Enter pressed,
// or once writing to out has failed (reported on err). A first argument of
// exactly --help or --version writes the usage or the version to out and
// returns 0 without reading input or any file. "--resume FILE" before the
// game file plays the lines of FILE first and appends each line read to it;
// a FILE refused (see ResumeFile::open), that cannot be read or holds a line
// too long for the console is reported on err and gives 1 with FILE
// untouched. A line that cannot be appended is reported on err at once and
// ends the game with 1, reading no more input; a game that ends on the lines
// of FILE shows its closing text and gives 1 with the way to start anew.
// What main knows of the player's terminal; the tests leave it empty.
struct Terminal {
  // The width to fold game text at, asked before each text; empty for
  // kDefaultWrapWidth.
  std::function<std::size_t()> wrapWidth;
  // Reads the player's lines when both standard input and output are
  // terminals; null to read the input stream. Told the game's vocabulary.
  LineSource* editor = nullptr;
};

int runThicket(int argc, const char* const* argv, std::istream& in,
               std::ostream& out, std::ostream& err, const Terminal& terminal = Terminal());

}  // namespace thicket::driver

#endif  // DRIVER_THICKET_H_
