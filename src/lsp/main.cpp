// thicket-lsp: the language server for thicket game files, on standard input
// and output.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>

#include "lsp/run_server.h"
#include "version.h"

namespace {

const char kUsage[] =
    "Usage: thicket-lsp [--stdio]\n"
    "The language server for thicket game files: it speaks the Language Server\n"
    "Protocol on standard input and output, and editors start it.\n"
    "\n"
    "Options:\n"
    "  --stdio    talk on standard input and output (the only way it talks)\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after the shutdown request and the exit notification, else 1.\n"
    "\n"
    "Manual: man 1 thicket-lsp.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << kUsage;
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "thicket-lsp " << THICKET_VERSION << "\n";
      return 0;
    }
    if (std::strcmp(argv[i], "--stdio") != 0) {
      std::cerr << "thicket-lsp: unknown argument: " << argv[i] << "\n" << kUsage;
      return 1;
    }
  }
  // A client that goes away is a failed write, not a death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  return thicket::lsp::runLanguageServer(STDIN_FILENO, STDOUT_FILENO);
}
