// thicket-test: replays, coverage and exploration of a thicket game file.
#include <csignal>
#include <iostream>

#include "testrun/test_runner.h"

int main(int argc, char** argv) {
  // Past a file size limit a write fails with EFBIG instead of killing the
  // program, so that a file being replaced is left whole and said so.
  std::signal(SIGXFSZ, SIG_IGN);
  return thicket::testrun::runThicketTest(argc, argv, std::cout, std::cerr);
}
