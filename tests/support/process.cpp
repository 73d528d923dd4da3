/*
 * Runs a program in a forked child and reports how it ended. runProgram opens every stream first
 * (unnamed memory files, a file or a pipe) and builds argv before forking. The child sets limits,
 * changes directory, moves the descriptors onto 0, 1 and 2 and execs. The parent drains a pipe if
 * asked and waits for the end without reaping, so that bytesReadBy can still read /proc; it kills
 * the child at the deadline, then reaps it with wait4 and reads the kept output and error back.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

namespace thicket::support {

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// An unnamed regular file holding bytes, its offset at 0.
int memoryFile(const char* name, const std::string& bytes) {
  // MFD_CLOEXEC keeps the file out of the program except where place puts it onto 0, 1 or 2, since
  // dup2 clears close-on-exec on the copy.
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  // The child shares this offset through dup2, so the offset must be back at the start for the
  // child to read every byte.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// The whole content of the regular file open at fd.
std::string contentOf(int fd) {
  std::string text;
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return text;
  text.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < text.size()) {
    // pread reads from explicit offsets, so the offset that the child left at the end of the file
    // does not matter.
    const ssize_t n = pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return text;
}

// Puts what is open at fd (or nothing, for -1) on the descriptor target.
bool place(int fd, int target) {
  if (fd < 0) return close(target) == 0 || errno == EBADF;
  // dup2 onto itself would leave the descriptor closed on exec.
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) == target;
}

// The rchar of /proc/PID/io: readable while the ended process is not reaped.
long long bytesReadBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// Milliseconds left until deadline, at least 0.
int msLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // The clamp keeps the count within int for poll, and the wait loop asks again after each poll.
  // For example, 90 s left gives 60000.
  return left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 60000));
}

}  // namespace

std::string Outcome::describe() const {
  std::string what = timedOut ? "killed at the deadline"
                     : exited ? "exit status " + std::to_string(status)
                              : "signal " + std::to_string(status);
  return err.empty() ? what : what + ", standard error:\n" + err;
}

Outcome runProgram(const Command& run) {
  Outcome ran;
  const auto deadline = std::chrono::steady_clock::now() + run.deadline;
  // Everything the child needs is opened here, so that a failure is reported
  // by the test rather than by an exit status of the child.
  Fd in;
  if (run.stdinFrom == Input::kBytes) {
    in.reset(memoryFile("stdin", run.input));
  } else if (run.stdinFrom == Input::kFile) {
    in.reset(open(run.inputPath.c_str(), O_RDONLY | O_CLOEXEC));
  }
  if (run.stdinFrom != Input::kClosed && in.get() < 0) {
    ADD_FAILURE() << "standard input " << run.inputPath << ": " << std::strerror(errno);
    return ran;
  }
  Fd out;
  Fd pipeRead;
  if (run.stdoutTo == Output::kKept) {
    out.reset(memoryFile("stdout", ""));
  } else if (run.stdoutTo == Output::kFile) {
    out.reset(open(run.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  } else if (run.stdoutTo == Output::kPipeReadThenClosed) {
    int fds[2];
    // The write end goes to the child as descriptor 1, and the parent keeps the read end.
    if (pipe2(fds, O_CLOEXEC) == 0) {
      pipeRead.reset(fds[0]);
      out.reset(fds[1]);
    }
  }
  if (run.stdoutTo != Output::kClosed && out.get() < 0) {
    ADD_FAILURE() << "standard output: " << std::strerror(errno);
    return ran;
  }
  Fd err(memoryFile("stderr", ""));
  if (err.get() < 0) {
    ADD_FAILURE() << "standard error: " << std::strerror(errno);
    return ran;
  }
  // argv is built before fork so that the child allocates nothing; its strings live in run, which
  // outlasts execv.
  std::vector<char*> argv{const_cast<char*>(run.program.c_str())};
  for (const std::string& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return ran;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    signal(SIGPIPE, run.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    if (run.addressSpaceBytes != 0) {
      const rlimit limit{run.addressSpaceBytes, run.addressSpaceBytes};
      // Each setup step has its own exit code, so the status tells which step failed.
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(119);
    }
    if (!run.dir.empty() && chdir(run.dir.c_str()) != 0) _exit(120);
    if (!place(in.get(), 0)) _exit(121);
    if (!place(out.get(), 1)) _exit(122);
    if (!place(err.get(), 2)) _exit(123);
    if (run.fileSizeBytes != 0) {
      // A disposition set here survives execv. At the default, a write past the limit ends the
      // program by SIGXFSZ, so status holds that signal's number.
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{run.fileSizeBytes, run.fileSizeBytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    }
    execv(run.program.c_str(), argv.data());
    _exit(127);
  }
  in.reset();
  // The parent's copy of the write end must close, or the pipe would never reach end of file; the
  // kept memory file stays open so it can be read at the end.
  if (run.stdoutTo != Output::kKept) out.reset();
  if (run.stdoutTo == Output::kPipeReadThenClosed) {
    char buffer[4096];
    while (ran.out.size() < run.pipeBytes) {
      pollfd ready{pipeRead.get(), POLLIN, 0};
      if (poll(&ready, 1, msLeft(deadline)) <= 0) break;
      const std::size_t want = std::min(sizeof buffer, run.pipeBytes - ran.out.size());
      const ssize_t n = read(pipeRead.get(), buffer, want);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      ran.out.append(buffer, static_cast<std::size_t>(n));
    }
    // Once the read end is closed, further writes by the program fail with EPIPE or raise SIGPIPE,
    // as ignoreSigpipe chose.
    pipeRead.reset();
  }

  // Waits for the end without reaping, so that the ended process's counts
  // can still be read.
  Fd pidFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    siginfo_t info{};
    // WNOHANG returns at once with si_pid left at 0 while the process runs, and WNOWAIT leaves an
    // ended process unreaped, so /proc/PID/io is still there.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (info.si_pid == pid) {
      ran.bytesRead = bytesReadBy(pid);
      break;
    }
    const int wait = msLeft(deadline);
    if (wait == 0) {
      kill(pid, SIGKILL);
      ran.timedOut = true;
      break;
    }
    if (pidFd.get() >= 0) {
      pollfd ended{pidFd.get(), POLLIN, 0};
      // A pidfd becomes readable when the process ends, so this wakes either at the end or after
      // wait ms.
      poll(&ended, 1, wait);
    } else {
      usleep(5000);
    }
  }
  int raw = 0;
  rusage usage{};
  while (wait4(pid, &raw, 0, &usage) < 0 && errno == EINTR) {
  }
  ran.exited = WIFEXITED(raw);
  ran.status = ran.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
  ran.maxRssKb = usage.ru_maxrss;
  // The output is read only now, once the program has ended and written all of it.
  if (run.stdoutTo == Output::kKept) ran.out = contentOf(out.get());
  ran.err = contentOf(err.get());
  return ran;
}

}  // namespace thicket::support
