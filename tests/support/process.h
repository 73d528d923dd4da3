// Helpers shared by the tests: one run of a program in a child process, with
// its arguments, its standard streams, limits and a deadline, and what came
// of it.
#ifndef SUPPORT_PROCESS_H_
#define SUPPORT_PROCESS_H_

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace thicket::support {

// Where the program's standard input comes from.
enum class Input {
  kBytes,   // Command::input, as an unnamed regular file
  kFile,    // the file at Command::inputPath (/dev/null, /dev/zero, ...)
  kClosed,  // descriptor 0 closed
};

// Where the program's standard output goes. Standard error is always kept.
enum class Output {
  kKept,    // an unnamed regular file, read into Outcome::out
  kFile,    // the file at Command::outputPath, opened for writing (/dev/full)
  kClosed,  // descriptor 1 closed
  // A pipe: Command::pipeBytes are read into Outcome::out, then its reading
  // end is closed.
  kPipeReadThenClosed,
};

struct Command {
  std::filesystem::path program;
  std::vector<std::string> args;  // after argv[0], which is program
  std::filesystem::path dir;      // working directory; empty: this process's
  Input stdinFrom = Input::kBytes;
  std::string input;
  std::filesystem::path inputPath = "/dev/null";
  Output stdoutTo = Output::kKept;
  std::filesystem::path outputPath;
  std::size_t pipeBytes = 0;
  bool ignoreSigpipe = false;
  // RLIMIT_AS in bytes, or 0 for none.
  rlim_t addressSpaceBytes = 0;
  // RLIMIT_FSIZE in bytes, with SIGXFSZ at its default, or 0 for none.
  rlim_t fileSizeBytes = 0;
  // Past it the program is killed (SIGKILL) and Outcome::timedOut is set.
  std::chrono::seconds deadline{120};
};

struct Outcome {
  bool timedOut = false;
  bool exited = false;
  int status = -1;  // the exit status when exited, else the signal's number
  std::string out;
  std::string err;
  long maxRssKb = 0;  // peak resident memory (ru_maxrss)
  // Bytes the program read through system calls, its loader's reads of the
  // libraries included (rchar of /proc/PID/io); -1 when unknown.
  long long bytesRead = -1;

  // "exit status N", "signal N" or "killed at the deadline", with standard
  // error after it: for failure messages.
  std::string describe() const;
};

// Runs run.program and waits for its end or its deadline. A failure to set
// the run up (fork, a file that cannot be opened) fails the calling test and
// shows as an exit status from 119 to 126 (127 when the program cannot run).
Outcome runProgram(const Command& run);

}  // namespace thicket::support

#endif  // SUPPORT_PROCESS_H_
