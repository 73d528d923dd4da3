// Helpers shared by the tests: end-to-end cases, one folder each, run on the
// real binary of a program.
#ifndef SUPPORT_CASE_FOLDERS_H_
#define SUPPORT_CASE_FOLDERS_H_

namespace thicket::support {

// Registers one test per folder under cases (suite "Case", named after the
// folder with "-" as "_") and runs the tests GoogleTest is asked for; returns
// main's status. Each case is copied into a scratch folder, where binary runs
// with the scratch copy as its working directory. Files of a case:
//   game.json  the game file (any name works; args says which is passed)
//   args       the arguments, one per line (default: game.json; empty: none)
//   stdin      the bytes on standard input (default: /dev/null)
//   stdout     the exact bytes expected on standard output (default: none)
//   stderr     the exact bytes expected on standard error (default: none)
//   status     the expected exit status (default: 0)
//   about      what the case shows, for people
// An argument ../NAME/... names a file of the case NAME beside it: that
// folder is copied beside the case's copy.
int runCaseFolders(int argc, char** argv, const char* binary, const char* cases);

}  // namespace thicket::support

#endif  // SUPPORT_CASE_FOLDERS_H_
