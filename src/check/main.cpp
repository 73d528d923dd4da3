// thicket-check: reports the mistakes in thicket game files before a player
// finds them.
#include <iostream>

#include "check/thicket_check.h"

int main(int argc, char** argv) { return runThicketCheck(argc, argv, std::cout, std::cerr); }
