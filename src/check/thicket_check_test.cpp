/*
 * Tests runThicketCheck and checkFile in process through string streams, and the built program as
 * a child process whose standard output is /dev/full. The in-process tests build argv arrays and
 * compare the status, out and err exactly. The pipe test hands checkFile a /dev/fd path, so the
 * game text can be read only once. The device test needs a real process, because only there does a
 * failing write reach the write-error path.
 */
#include "check/thicket_check.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace thicket::check {

namespace {

// The arguments are taken in order, and --version returns 0 at once, so the later file is never
// loaded and never reported.
TEST(RunThicketCheck, ShowsTheProjectVersion) {
  const char* const argv[] = {"thicket-check", "--version", "no-such-file.json"};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(0, runThicketCheck(3, argv, out, err));
  EXPECT_EQ(std::string("thicket-check ") + kThicketCheckVersion + "\n", out.str());
  EXPECT_EQ("", err.str());
  EXPECT_NE(std::string::npos, std::string(kThicketCheckVersion).find('.'));
}

// Text from argv is escaped before it is written: a newline in an option or a file name shows as
// \n, so one finding always stays on one line.
TEST(RunThicketCheck, RefusesOptionsAndKeepsEachLineOneFinding) {
  const std::string kTry = "Try 'thicket-check --help' for more information.\n";
  struct Case {
    std::vector<const char*> args;
    int status;
    std::string out;
    std::string err;
  };
  // A lone "-" is refused, because before -- every argument that starts with - is taken as an
  // option. After --, even a name that looks like a finding is a file, and its load error goes to
  // out with status 1.
  const Case kCases[] = {
      {{"-"}, 1, "", "thicket-check: unknown option -\n" + kTry},
      {{"-\n-x"}, 1, "", "thicket-check: unknown option -\\n-x\n" + kTry},
      {{"--", "no\nsuch: error: x"},
       1,
       "no\\nsuch: error: x: error: Error opening game file. [load-error]\n",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    std::vector<const char*> argv{"thicket-check"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(c.status, runThicketCheck(static_cast<int>(argv.size()), argv.data(), out, err));
    EXPECT_EQ(c.out, out.str());
    EXPECT_EQ(c.err, err.str());
  }
}

TEST(RunThicketCheck, ReadsAPipeOnce) {
  // A pipe gives its bytes once: findings must still have their places, and
  // the repeated key must still be seen in the text.
  const std::string game = "{\"synonyms\":[],\n\"game\":{\"a\":null,\"a\":1}}";
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  ASSERT_EQ(static_cast<ssize_t>(game.size()), write(fds[1], game.data(), game.size()));
  // The write end is closed before the check, so the read meets end of file after the text.
  close(fds[1]);
  // /dev/fd/N names the read end as a path, so checkFile opens the pipe as it would open a file.
  const std::string path = "/dev/fd/" + std::to_string(fds[0]);
  std::ostringstream out;
  // A repeated key is a warning, so the status is 2.
  EXPECT_EQ(2, checkFile(path, out));
  close(fds[0]);
  EXPECT_EQ(path +
                ":2:18: warning: key \"a\" is repeated (first at line 2, column 9); the"
                " earlier value is lost [duplicate-key]\n",
            out.str());
}

// Runs thicket-check with args, standard input empty and standard output on
// /dev/full; returns the status and sets *err to what it wrote on standard
// error.
int runIntoFullDevice(const std::vector<std::string>& args, std::string* err) {
  support::Command command;
  command.program = THICKET_CHECK_BINARY;
  command.args = args;
  command.stdinFrom = support::Input::kFile;
  command.stdoutTo = support::Output::kFile;
  // Every write to /dev/full fails with ENOSPC, which strerror gives as the text in kFull.
  command.outputPath = "/dev/full";
  const support::Outcome outcome = support::runProgram(command);
  *err = outcome.err;
  // -1 stands for a child that did not exit normally; no case expects that status.
  return outcome.exited ? outcome.status : -1;
}

// Whatever it was to write, a run whose output fails says so and fails.
TEST(RunThicketCheck, ReportsAnOutputThatCannotBeWritten) {
  const support::ScratchDir dir;
  const std::string warned = (dir / "warned.json").string();
  const std::string clean = (dir / "clean.json").string();
  // warned gives findings and clean gives none, so only a run that has something to write can
  // fail.
  std::ofstream(warned) << "{\"synonyms\":[],\"game\":{\"look\":\"s:room=hall\",\"*status*\":"
                           "{\"*if*\":\"room=hall\",\"go\":\"%x%\"}}}";
  std::ofstream(clean) << "{\"synonyms\":[],\"game\":{\"look\":\"Dark.\"}}";
  const std::string kFull = "thicket-check: write error: No space left on device\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Each case that writes anything fails with status 1, whatever it wrote: help, version, a DOT
  // map, findings, or a load error. With several files, the run stops after the first failed write
  // and reports the error once.
  const Case kCases[] = {
      {{"--help"}, 1, kFull},
      {{"--version"}, 1, kFull},
      {{"--map", "room", warned}, 1, kFull},
      {{warned}, 1, kFull},
      {{clean, warned, clean}, 1, kFull},
      {{"no-such-file.json"}, 1, kFull},
      // Nothing to write: nothing fails.
      {{clean}, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    std::string err;
    EXPECT_EQ(c.status, runIntoFullDevice(c.args, &err));
    EXPECT_EQ(c.err, err);
  }
}

}  // namespace

}  // namespace thicket::check
