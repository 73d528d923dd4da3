// Resumable play: a file that keeps every line a game reads, so that a game
// cut short (a closed terminal, a killed process) goes on where it was. The
// file is an ordinary walkthrough: `thicket GAMEFILE < FILE` plays it.
#ifndef DRIVER_RESUME_H_
#define DRIVER_RESUME_H_

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>

#include "console/console.h"

// Reads the resume file at path into *lines, every line ending in a line
// feed (one is added after a last line without it; *endsOpen then turns
// true). A missing file gives no lines. Returns false and sets *err to the
// message for the player when the file cannot be read or holds a line of
// more than Console::kLineBufferSize - 1 bytes (its CR LF line end aside).
bool readResumeFile(const std::string& path, std::string* lines, bool* endsOpen,
                    std::string* err);

// Input that gives the lines of a resume file first, then the bytes of
// another stream buffer. The buffers must outlive it.
class ReplayInput : public std::streambuf {
 public:
  ReplayInput(const std::string& replayed, std::streambuf* rest);

  // True once every replayed byte has been taken.
  bool replayTaken() const { return inRest_ || gptr() == egptr(); }

 protected:
  int_type underflow() override;

 private:
  std::string replayed_;
  std::streambuf* rest_;
  bool inRest_ = false;
  char byte_ = 0;
};

// Output that goes to another stream buffer, or nowhere while muted.
class MutableOutput : public std::streambuf {
 public:
  // target must outlive it.
  explicit MutableOutput(std::streambuf* target) : target_(target) {}

  void setMuted(bool muted) { muted_ = muted; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  std::streambuf* target_;
  bool muted_ = false;
};

// Watches the lines a console reads. While they come from the replayed
// lines of input, output stays muted; the last replayed line unmutes it, so
// its answer is shown. Every later line is appended to the file at fd with
// its line feed, at once.
class ResumeRecorder : public LineObserver {
 public:
  // fd is open for appending and stays owned by the caller; endsOpen says
  // the file lacks its last line feed, which is written before the first
  // line. The buffers must outlive the recorder.
  // replayed is called once the replayed lines have all been read (at once
  // when there are none).
  ResumeRecorder(const ReplayInput& input, MutableOutput& output, int fd, bool endsOpen,
                 std::function<void()> replayed = nullptr);

  void lineRead(const std::string& line) override;
  void pauseLineRead() override;

  // The errno of a failed append, or 0.
  int writeError() const { return writeError_; }

 private:
  void append(const std::string& line);

  const ReplayInput& input_;
  MutableOutput& output_;
  int fd_;
  bool endsOpen_;
  std::function<void()> replayed_;
  bool replaying_ = true;
  int writeError_ = 0;
};

#endif  // DRIVER_RESUME_H_
