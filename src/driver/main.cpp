// thicket: plays the text adventure held in a JSON game file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#include "console/terminal.h"
#include "driver/thicket.h"
#ifdef THICKET_HAS_LIBEDIT
#include "driver/line_editor.h"
#endif

namespace {

// A closed standard descriptor would be taken by the next file opened: with
// standard output closed, the resume file would receive the game's text.
// Each closed one is opened on /dev/null the wrong way round, so that using
// it fails as using a closed one does: reading standard input, writing
// standard output or error. Returns false when /dev/null cannot be opened.
bool openStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened != fd) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!openStandardDescriptors()) {
    std::fputs("thicket: cannot open /dev/null\n", stderr);
    return 1;
  }
  // Past a file size limit a write fails with EFBIG instead of killing the
  // program: output is then reported as a write error, and a resume file is
  // left with whole lines.
  std::signal(SIGXFSZ, SIG_IGN);
  thicket::driver::Terminal terminal;
  // On a terminal, text is folded at its width, asked before each text so
  // that a resize is followed; a pipe or a file gets 79 bytes, unasked.
  if (isatty(STDOUT_FILENO)) {
    terminal.wrapWidth = [] { return thicket::terminalWrapWidth(STDOUT_FILENO); };
  }
#ifdef THICKET_HAS_LIBEDIT
  // Lines are edited only when both ends are the player's terminal: every
  // byte of a pipe or a file is read as it is.
  std::unique_ptr<thicket::driver::LineEditor> editor;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    editor = std::make_unique<thicket::driver::LineEditor>();
    terminal.editor = editor.get();
  }
#endif
  // Without the editor, which reads and writes through C's streams, nothing
  // but the C++ streams touches standard input and output: they get buffers
  // of their own, so that a line is read by searching a buffer rather than
  // with a call into C's streams for each byte. The console flushes every
  // write at once, the prompt before each read included, so reading need not
  // flush standard output again: what is written, and when, is the same.
  if (terminal.editor == nullptr) {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
  }
  return thicket::driver::runThicket(argc, argv, std::cin, std::cout, std::cerr, terminal);
}
