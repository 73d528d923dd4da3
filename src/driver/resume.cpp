#include "driver/resume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Closes a descriptor when it goes out of scope.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() { close(fd_); }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

std::string cannotRead(const std::string& path, int error) {
  return "Error reading resume file " + path + ": " + std::strerror(error) + ".";
}

}  // namespace

bool readResumeFile(const std::string& path, std::string* lines, bool* endsOpen,
                    std::string* err) {
  lines->clear();
  *endsOpen = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;  // a new game: the file comes with its first line
    *err = cannotRead(path, errno);
    return false;
  }
  FdCloser closer(fd);
  struct stat status;
  if (fstat(fd, &status) != 0) {
    *err = cannotRead(path, errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    *err = cannotRead(path, EISDIR);
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      *err = cannotRead(path, errno);
      return false;
    }
    if (got == 0) break;
    lines->append(buffer, static_cast<std::size_t>(got));
  }
  if (!lines->empty() && lines->back() != '\n') {
    lines->push_back('\n');
    *endsOpen = true;
  }
  // Each line must fit the console's line buffer as it was typed, so that
  // replaying it gives the same line; a CR before its line feed is dropped
  // by the console.
  std::size_t start = 0;
  std::size_t number = 1;
  while (start < lines->size()) {
    const std::size_t feed = lines->find('\n', start);
    std::size_t length = feed - start;
    if (length > 0 && (*lines)[feed - 1] == '\r') --length;
    if (length > Console::kLineBufferSize - 1) {
      *err = "Error reading resume file " + path + ": line " + std::to_string(number) +
             " is longer than " + std::to_string(Console::kLineBufferSize - 1) + " bytes.";
      return false;
    }
    start = feed + 1;
    ++number;
  }
  return true;
}

ReplayInput::ReplayInput(const std::string& replayed, std::streambuf* rest)
    : replayed_(replayed), rest_(rest) {
  char* begin = replayed_.data();
  setg(begin, begin, begin + replayed_.size());
}

ReplayInput::int_type ReplayInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  inRest_ = true;
  // One byte at a time from the rest, so that nothing is taken from it
  // before a line asks for it.
  const int_type c = rest_->sbumpc();
  if (traits_type::eq_int_type(c, traits_type::eof())) return c;
  byte_ = traits_type::to_char_type(c);
  setg(&byte_, &byte_, &byte_ + 1);
  return c;
}

MutableOutput::int_type MutableOutput::overflow(int_type c) {
  if (muted_ || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return target_->sputc(traits_type::to_char_type(c));
}

std::streamsize MutableOutput::xsputn(const char* s, std::streamsize n) {
  if (muted_) return n;
  return target_->sputn(s, n);
}

int MutableOutput::sync() { return muted_ ? 0 : target_->pubsync(); }

ResumeRecorder::ResumeRecorder(const ReplayInput& input, MutableOutput& output, int fd,
                               bool endsOpen, std::function<void()> replayed)
    : input_(input), output_(output), fd_(fd), endsOpen_(endsOpen), replayed_(std::move(replayed)) {
  replaying_ = !input_.replayTaken();
  output_.setMuted(replaying_);
  if (!replaying_ && replayed_) replayed_();
}

void ResumeRecorder::lineRead(const std::string& line) {
  if (replaying_) {
    // The line that takes the last replayed byte is the last one replayed:
    // its answer is shown, and lines are recorded after it.
    if (input_.replayTaken()) {
      replaying_ = false;
      output_.setMuted(false);
      if (replayed_) replayed_();
    }
    return;
  }
  append(line);
}

void ResumeRecorder::pauseLineRead() {
  // What was typed at a pause does not matter; an empty line stands for it.
  lineRead("");
}

void ResumeRecorder::append(const std::string& line) {
  if (writeError_ != 0) return;
  std::string record = endsOpen_ ? "\n" : "";
  endsOpen_ = false;
  record += line;
  record += '\n';
  // One write for the whole line, so that a kill leaves whole lines.
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t wrote = write(fd_, record.data() + done, record.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      writeError_ = errno;
      return;
    }
    done += static_cast<std::size_t>(wrote);
  }
}
