#include "driver/resume.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "console/escape.h"

namespace thicket::driver {

namespace {

// Held output beyond this is dropped from its head: a turn that prints more
// shows only its end when the replay ends, rather than filling memory.
constexpr std::size_t kMaxKept = std::size_t{1} << 20;

std::string failedTo(const char* what, const std::string& shownPath, const std::string& reason) {
  return std::string("Error ") + what + " resume file " + shownPath + ": " + reason + ".";
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The length of the line from start to end (its line feed, or the end of the
// file) as the console reads it: a CR before the line end is not part of it.
std::size_t typedLength(const std::string& lines, std::size_t start, std::size_t end) {
  std::size_t length = end - start;
  if (length > 0 && lines[end - 1] == '\r') --length;
  return length;
}

}  // namespace

ResumeFile::~ResumeFile() {
  if (fd_ >= 0) close(fd_);
}

bool ResumeFile::open(const std::string& path, const std::string& gamePath, std::string* err) {
  shownPath_ = escapeForDisplay(path);
  int error = 0;
  struct stat file;
  fd_ = openRegularFile(path, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644, &error, &file);
  if (fd_ < 0) {
    *err = error == kNotRegularFile ? failedTo("reading", shownPath_, "not a regular file")
           : error == EISDIR        ? failedTo("reading", shownPath_, std::strerror(error))
                                    : failedTo("writing", shownPath_, std::strerror(error));
    return false;
  }
  // A forgotten argument makes the game its own resume file: its lines would
  // be played as commands, and typed lines added to it.
  struct stat game;
  if (stat(gamePath.c_str(), &game) == 0 && sameFile(file, game)) {
    *err = "Resume file " + shownPath_ +
           " is the game file; name a file of its own: thicket --resume FILE [GAMEFILE]";
    return false;
  }
  // Read as input, the file would grow with each line read from it, for
  // ever; as output or errors, the game's text would be played as commands.
  static const char* const kStreams[] = {"standard input", "standard output", "standard error"};
  for (int stream = 0; stream < 3; ++stream) {
    struct stat standard;
    if (fstat(stream, &standard) == 0 && sameFile(file, standard)) {
      *err = "Resume file " + shownPath_ + " is also " + kStreams[stream] +
             "; give it only after --resume.";
      return false;
    }
  }
  // Two sessions on one file would interleave their lines.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    *err = errno == EWOULDBLOCK ? "Resume file " + shownPath_ + " is in use by another thicket."
                                : failedTo("locking", shownPath_, std::strerror(errno));
    return false;
  }
  if (static_cast<std::uintmax_t>(file.st_size) > kMaxResumeFileBytes) {
    *err = failedTo("reading", shownPath_, "larger than 64 MiB");
    return false;
  }
  return true;
}

bool ResumeFile::readLines(std::string* lines, bool* endsOpen, std::string* err) const {
  lines->clear();
  *endsOpen = false;
  struct stat file;
  if (fstat(fd_, &file) == 0) lines->reserve(static_cast<std::size_t>(file.st_size));
  // Each line must fit the console's line buffer as it was typed, so that
  // replaying it gives the same line. A line is checked as soon as it
  // passes the bound, so that a file of one endless line is not read whole.
  const auto tooLong = [&](std::size_t number) {
    *err = failedTo("reading", shownPath_,
                    "line " + std::to_string(number) + " is longer than " +
                        std::to_string(Console::kLineBufferSize - 1) + " bytes");
    return false;
  };
  std::size_t lineStart = 0;
  std::size_t number = 1;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      *err = failedTo("reading", shownPath_, std::strerror(errno));
      return false;
    }
    if (got == 0) break;
    // The file may have grown since its size was checked.
    if (lines->size() + static_cast<std::size_t>(got) > kMaxResumeFileBytes) {
      *err = failedTo("reading", shownPath_, "larger than 64 MiB");
      return false;
    }
    std::size_t scan = lines->size();
    lines->append(chunk, static_cast<std::size_t>(got));
    for (std::size_t feed; (feed = lines->find('\n', scan)) != std::string::npos;) {
      if (typedLength(*lines, lineStart, feed) > Console::kLineBufferSize - 1) {
        return tooLong(number);
      }
      lineStart = scan = feed + 1;
      ++number;
    }
    // One byte more than a line may hold, and a CR, cannot end well.
    if (lines->size() - lineStart > Console::kLineBufferSize) return tooLong(number);
  }
  if (lineStart < lines->size()) {
    if (typedLength(*lines, lineStart, lines->size()) > Console::kLineBufferSize - 1) {
      return tooLong(number);
    }
    lines->push_back('\n');
    *endsOpen = true;
  }
  return true;
}

ReplayInput::ReplayInput(std::string replayed, std::streambuf* rest)
    : replayed_(std::move(replayed)), rest_(rest) {
  char* begin = replayed_.data();
  setg(begin, begin, begin + replayed_.size());
}

void ReplayInput::end() {
  ended_ = true;
  setg(&byte_, &byte_, &byte_);
}

ReplayInput::int_type ReplayInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (ended_) return traits_type::eof();
  if (!inRest_) {
    inRest_ = true;
    if (restAsked_) restAsked_();
    if (ended_) return traits_type::eof();
  }
  // One byte at a time from the rest, so that nothing is taken from it
  // before a line asks for it.
  const int_type c = rest_->sbumpc();
  if (traits_type::eq_int_type(c, traits_type::eof())) return c;
  byte_ = traits_type::to_char_type(c);
  setg(&byte_, &byte_, &byte_ + 1);
  return c;
}

void HeldOutput::release() {
  held_ = false;
  if (silenced_ || error_ != 0) return;
  errno = 0;
  const auto size = static_cast<std::streamsize>(kept_.size());
  if (target_->sputn(kept_.data(), size) != size || target_->pubsync() != 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  std::string().swap(kept_);
}

void HeldOutput::keep(const char* s, std::size_t n) {
  kept_.append(s, n);
  if (kept_.size() > 2 * kMaxKept) kept_.erase(0, kept_.size() - kMaxKept);
}

HeldOutput::int_type HeldOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()) || silenced_) return traits_type::not_eof(c);
  if (error_ != 0) {
    errno = error_;
    return traits_type::eof();
  }
  if (held_) {
    const char byte = traits_type::to_char_type(c);
    keep(&byte, 1);
    return c;
  }
  return target_->sputc(traits_type::to_char_type(c));
}

std::streamsize HeldOutput::xsputn(const char* s, std::streamsize n) {
  if (silenced_) return n;
  if (error_ != 0) {
    errno = error_;
    return 0;
  }
  if (held_) {
    keep(s, static_cast<std::size_t>(n));
    return n;
  }
  return target_->sputn(s, n);
}

int HeldOutput::sync() {
  if (silenced_ || held_) return 0;
  if (error_ != 0) {
    errno = error_;
    return -1;
  }
  return target_->pubsync();
}

ResumeRecorder::ResumeRecorder(ReplayInput& input, HeldOutput& output, int fd, bool endsOpen,
                               std::function<void()> replayed, std::function<void(int)> failed)
    : input_(input),
      output_(output),
      fd_(fd),
      endsOpen_(endsOpen),
      replayed_(std::move(replayed)),
      failed_(std::move(failed)) {
  // Replayed lines the console skips (empty ones at a prompt) are never
  // told: the replay is used up when the console asks for more, and the
  // answer to the last line told is shown before the player is waited for.
  input_.setRestAsked([this] {
    if (replaying_) endReplay(true);
  });
  if (input_.replayTaken()) endReplay(true);
}

void ResumeRecorder::endReplay(bool show) {
  replaying_ = false;
  if (!show) output_.dropHeld();
  output_.release();
  // Nobody could see the prompt: nothing is read for it.
  if (output_.failed()) input_.end();
  if (replayed_) replayed_();
}

void ResumeRecorder::lineRead(const std::string& line) {
  if (!replaying_) {
    append(line);
    return;
  }
  // What the lines before printed is not shown; the last replayed line's
  // answer is.
  if (input_.replayTaken()) {
    endReplay(false);
  } else {
    output_.dropHeld();
  }
}

void ResumeRecorder::pauseLineRead() {
  // What was typed at a pause does not matter; an empty line stands for it.
  lineRead("");
}

void ResumeRecorder::append(const std::string& line) {
  if (writeFailed_) return;
  std::string record = endsOpen_ ? "\n" : "";
  endsOpen_ = false;
  record += line;
  // A CR before the line feed would be read as part of a CR LF line end: a
  // line that itself ends in CR keeps it behind a CR LF of its own.
  record += !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
  // One write for the whole line, so that a kill leaves whole lines.
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t wrote = write(fd_, record.data() + done, record.size() - done);
    if (wrote >= 0) {
      done += static_cast<std::size_t>(wrote);
      continue;
    }
    if (errno == EINTR) continue;
    const int error = errno;
    writeFailed_ = true;
    // A part of the line left in the file would be replayed as a line of
    // its own.
    struct stat file;
    if (done > 0 && fstat(fd_, &file) == 0 && file.st_size >= static_cast<off_t>(done)) {
      const int cut = ftruncate(fd_, file.st_size - static_cast<off_t>(done));
      static_cast<void>(cut);  // the part stays: nothing better can be done
    }
    input_.end();
    output_.silence();
    if (failed_) failed_(error);
    return;
  }
}

}  // namespace thicket::driver
