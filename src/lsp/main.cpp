// thicket-lsp: the language server for thicket game files, on standard input
// and output.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>

#include "lsp/run_server.h"
#include "version.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "thicket-lsp " << THICKET_VERSION << "\n";
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << "Usage: thicket-lsp [--stdio]\n"
                 "The language server for thicket game files: it speaks the Language Server\n"
                 "Protocol on standard input and output, for editors to start.\n"
                 "\n"
                 "Manual: man 1 thicket-lsp.\n";
    return 0;
  }
  // A client that goes away is a failed write, not a death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  return runLanguageServer(STDIN_FILENO, STDOUT_FILENO);
}
