// Resumable play: a file that keeps every line a game reads, so that a game
// cut short (a closed terminal, a killed process) goes on where it was. The
// file is an ordinary walkthrough: `thicket GAMEFILE < FILE` plays it.
#ifndef DRIVER_RESUME_H_
#define DRIVER_RESUME_H_

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <utility>

#include "console/console.h"
#include "game/game_file.h"

namespace thicket::driver {

// Longest resume file read: a file larger than this is refused unread.
constexpr std::size_t kMaxResumeFileBytes = kMaxGameFileBytes;

// The resume file of one session: open for reading its lines and for
// appending new ones, and locked so that no other thicket uses it meanwhile.
// Closing it (the destructor) releases the lock.
class ResumeFile {
 public:
  ResumeFile() = default;
  ~ResumeFile();
  ResumeFile(const ResumeFile&) = delete;
  ResumeFile& operator=(const ResumeFile&) = delete;

  // Opens the file at path, created when missing, without ever waiting on
  // it: anything but a regular file (a FIFO, a device, a directory) is
  // refused, and so is the game file at gamePath and a file that is also
  // standard input, output or error. Then takes the lock, refusing a file
  // another thicket holds. Returns false with the player's message in *err.
  bool open(const std::string& path, const std::string& gamePath, std::string* err);

  // Reads the whole file into *lines, every line ending in a line feed (one
  // is added after a last line without it; *endsOpen then turns true).
  // Returns false with the player's message in *err, reading no further,
  // when the file cannot be read, is larger than kMaxResumeFileBytes (known
  // before a byte is read), or holds a line longer than
  // Console::kLineBufferSize - 1 bytes (its CR LF line end aside).
  // REQUIRES: open() succeeded.
  bool readLines(std::string* lines, bool* endsOpen, std::string* err) const;

  // The descriptor, open for appending; -1 until open() succeeds.
  int fd() const { return fd_; }

  // The path as shown in messages: escaped for a terminal.
  const std::string& shownPath() const { return shownPath_; }

 private:
  int fd_ = -1;
  std::string shownPath_;
};

// Input that gives the lines of a resume file first, then the bytes of
// another stream buffer. The buffers must outlive it.
class ReplayInput : public std::streambuf {
 public:
  ReplayInput(std::string replayed, std::streambuf* rest);

  // True once every replayed byte has been taken.
  bool replayTaken() const { return inRest_ || gptr() == egptr(); }

  // True once a byte past the replayed ones has been asked for: the rest
  // has been read from, or is about to be.
  bool restAsked() const { return inRest_; }

  // Calls asked once, when a byte past the replayed ones is first asked
  // for, before the rest is read from.
  void setRestAsked(std::function<void()> asked) { restAsked_ = std::move(asked); }

  // Ends input for good: no byte is given from now on.
  void end();

 protected:
  int_type underflow() override;

 private:
  std::string replayed_;
  std::streambuf* rest_;
  std::function<void()> restAsked_;
  bool inRest_ = false;
  bool ended_ = false;
  char byte_ = 0;
};

// Output to another stream buffer that can be held back: while held, what
// was written since the last dropHeld() is kept instead of written, so that
// it can still be shown.
class HeldOutput : public std::streambuf {
 public:
  // target must outlive it. Output starts held when held is true.
  HeldOutput(std::streambuf* target, bool held) : target_(target), held_(held) {}

  // Forgets what is held.
  void dropHeld() { kept_.clear(); }

  // Writes what is held, flushes, and writes through from now on. A write
  // that fails makes every later write and flush fail with its errno.
  void release();

  // Drops all output from now on, held or not.
  void silence() { silenced_ = true; }

  // True once a release has failed to write.
  bool failed() const { return error_ != 0; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Keeps bytes while held, at most the last kMaxKept of them.
  void keep(const char* s, std::size_t n);

  std::streambuf* target_;
  bool held_;
  bool silenced_ = false;
  int error_ = 0;  // the errno of a failed release
  std::string kept_;
};

// Watches the lines a console reads. While they come from the replayed
// lines of input, output stays held; once those are used up, the answer to
// the last line read is shown and the game goes on. Every later line is
// appended to the file at fd with its line feed, at once.
class ResumeRecorder : public LineObserver {
 public:
  // fd is open for appending and stays owned by the caller; endsOpen says
  // the file lacks its last line feed, which is written before the first
  // line. The buffers must outlive the recorder. replayed is called once
  // the replayed lines are used up (at once when there are none). When an
  // append fails, the file is cut back to its last whole line, input ends,
  // output is silenced and failed is called with the errno.
  ResumeRecorder(ReplayInput& input, HeldOutput& output, int fd, bool endsOpen,
                 std::function<void()> replayed, std::function<void(int)> failed);
  ~ResumeRecorder() override { input_.setRestAsked(nullptr); }
  ResumeRecorder(const ResumeRecorder&) = delete;
  ResumeRecorder& operator=(const ResumeRecorder&) = delete;

  void lineRead(const std::string& line) override;
  void pauseLineRead() override;

  // True until the replayed lines are used up.
  bool replaying() const { return replaying_; }

 private:
  // Ends the replay; show says whether what is held is shown.
  void endReplay(bool show);
  void append(const std::string& line);

  ReplayInput& input_;
  HeldOutput& output_;
  int fd_;
  bool endsOpen_;
  std::function<void()> replayed_;
  std::function<void(int)> failed_;
  bool replaying_ = true;
  bool writeFailed_ = false;
};

}  // namespace thicket::driver

#endif  // DRIVER_RESUME_H_
