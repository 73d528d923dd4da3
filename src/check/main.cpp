// thicket-check: reports the mistakes in thicket game files before a player
// finds them.
#include <csignal>
#include <iostream>

#include "check/thicket_check.h"

int main(int argc, char** argv) {
  // Past a file size limit a write fails with EFBIG instead of killing the
  // program, so that it is reported as a write error.
  std::signal(SIGXFSZ, SIG_IGN);
  return thicket::check::runThicketCheck(argc, argv, std::cout, std::cerr);
}
