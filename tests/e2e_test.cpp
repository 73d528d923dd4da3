// End-to-end cases: each folder under THICKET_CASES is one run of the program
// THICKET_BINARY (see support/case_folders.h for the files of a case).
#include "support/case_folders.h"

int main(int argc, char** argv) {
  return thicket::support::runCaseFolders(argc, argv, THICKET_BINARY, THICKET_CASES);
}
