// thicket: plays the text adventure held in a JSON game file.
#include <unistd.h>

#include <iostream>
#include <memory>

#include "console/terminal.h"
#include "driver/thicket.h"
#ifdef THICKET_HAS_LIBEDIT
#include "console/line_editor.h"
#endif

int main(int argc, char** argv) {
  Terminal terminal;
  // On a terminal, text is folded at its width, asked before each text so
  // that a resize is followed; a pipe or a file gets 79 bytes, unasked.
  if (isatty(STDOUT_FILENO)) {
    terminal.wrapWidth = [] { return terminalWrapWidth(STDOUT_FILENO); };
  }
#ifdef THICKET_HAS_LIBEDIT
  // Lines are edited only when both ends are the player's terminal: every
  // byte of a pipe or a file is read as it is.
  std::unique_ptr<LineEditor> editor;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    editor = std::make_unique<LineEditor>();
    terminal.editor = editor.get();
  }
#endif
  return runThicket(argc, argv, std::cin, std::cout, std::cerr, terminal);
}
