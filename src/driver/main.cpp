// thicket: plays the text adventure held in a JSON game file.
#include <unistd.h>

#include <iostream>

#include "console/terminal.h"
#include "driver/thicket.h"

int main(int argc, char** argv) {
  Terminal terminal;
  // On a terminal, text is folded at its width, asked before each text so
  // that a resize is followed; a pipe or a file gets 79 bytes, unasked.
  if (isatty(STDOUT_FILENO)) {
    terminal.wrapWidth = [] { return terminalWrapWidth(STDOUT_FILENO); };
  }
  return runThicket(argc, argv, std::cin, std::cout, std::cerr, terminal);
}
