// thicket-test: replays, coverage and exploration of a thicket game file.
#include <iostream>

#include "testrun/test_runner.h"

int main(int argc, char** argv) { return runThicketTest(argc, argv, std::cout, std::cerr); }
