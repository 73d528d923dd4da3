// thicket: plays the text adventure held in a JSON game file.
#include <iostream>

#include "driver/thicket.h"

int main(int argc, char** argv) {
  return runThicket(argc, argv, std::cin, std::cout, std::cerr);
}
