// thicket-check's command line: options, the loading of each game file and
// the report of its findings, and the exit status.
#ifndef CHECK_THICKET_CHECK_H_
#define CHECK_THICKET_CHECK_H_

#include <iosfwd>
#include <string>

namespace thicket::check {

// The version shown by --version: the project's version.
extern const char kThicketCheckVersion[];

// Loads the game file at path with thicket's loading sequence and writes its
// findings to out, one line each. Returns 1 when the file cannot be loaded,
// else 2 when there is a warning, else 0.
int checkFile(const std::string& path, std::ostream& out);

// The same, writing nothing more once a write to out fails: *writeError is
// then set to the reason, an errno value. Nothing is written while it is
// not 0.
int checkFile(const std::string& path, std::ostream& out, int* writeError);

// The whole program: checks each file named by argv (else "game.txt") and
// returns the exit status: 1 when any file has an error or the arguments are
// wrong (reported on err), else 2 when there is a warning, else 0. --help and
// --version write to out and return 0. When out cannot be written, the
// reason goes to err as "thicket-check: write error: REASON" and the status
// is 1.
int runThicketCheck(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace thicket::check

#endif  // CHECK_THICKET_CHECK_H_
