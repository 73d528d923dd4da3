// thicket-test: replays walkthroughs against their transcripts, measures what
// they cover and explores a game at random or exhaustively.
#ifndef TESTRUN_TEST_RUNNER_H_
#define TESTRUN_TEST_RUNNER_H_

#include <iosfwd>

namespace thicket::testrun {

// The whole program on the given streams; files are read and written by the
// paths in argv. Returns the exit status: 0 when every walkthrough passes
// (or was blessed) and exploration found no problem, 1 when a walkthrough
// fails or exploration found a runaway or a soft-lock, 2 when the game cannot
// be loaded, a file cannot be read or written, or the arguments are wrong.
int runThicketTest(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace thicket::testrun

#endif  // TESTRUN_TEST_RUNNER_H_
