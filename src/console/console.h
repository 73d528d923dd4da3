// Console: word-wrapped game text, the command prompt with line input, and the
// error report with its wait for Enter. All reading and writing of the player's
// console goes through one Console, bound to the standard streams by main and
// to string streams by the tests.
#ifndef CONSOLE_CONSOLE_H_
#define CONSOLE_CONSOLE_H_

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace thicket {

// The longest line of game text, in bytes, unless a narrow terminal asks for
// less: one less than the 80 columns of a classic screen.
constexpr std::size_t kDefaultWrapWidth = 79;

// Folds text into lines of at most width bytes, breaking at the rightmost
// space of each window of width + 1 bytes, keeping line feeds already in the
// text, and cutting after width bytes where a window holds neither; such a
// cut goes before a UTF-8 character that it would split, if that character is
// well-formed. Adds no final line feed. REQUIRES: width >= 4.
std::string wrapText(std::string_view text, std::size_t width = kDefaultWrapWidth);

// Told of each line that Console::readCommandLine returns; for tools that
// pair what a game printed with what was typed.
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  // line is the line as readCommandLine returns it; not called at the end
  // of input.
  virtual void lineRead(const std::string& line) = 0;
  // A line was read and discarded by Console::waitForEnter.
  virtual void pauseLineRead() {}
};

// Where typed lines come from instead of the input stream: a line editor on
// a terminal.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Shows prompt, reads a line and stores it in *line without its line end;
  // remember says it may be recalled later (a command or an answer, not a
  // pause). Returns false at the end of input, and from then on.
  virtual bool readLine(const char* prompt, bool remember, std::string* line) = 0;
  // The words that may be completed, sorted and in lower case.
  virtual void setVocabulary(std::vector<std::string> words) { static_cast<void>(words); }
};

// line as the console would read it when typed: up to its first NUL, and
// at most Console::kLineBufferSize - 1 bytes. Every line that reaches
// matching (typed, run by c:, replayed, explored or checked) is cut by it.
std::string_view cutTypedLine(std::string_view line);

class Console {
 public:
  // The prompt written before each line is read.
  static constexpr char kPrompt[] = "\n-> ";
  // Size of the line buffer: a line holds at most kLineBufferSize - 1 bytes.
  static constexpr std::size_t kLineBufferSize = 1024;

  // The streams must outlive the console.
  Console(std::istream& in, std::ostream& out, std::ostream& err);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes text as it stands and flushes; for the usage and the version,
  // which are not game text.
  void write(std::string_view text);

  // Writes text folded by wrapText at the wrap width, one line feed and a
  // flush. An empty text writes nothing at all, and nothing is written once
  // output has failed.
  void printWrapped(std::string_view text);

  // Asks width for the wrap width before each text is folded (a terminal's,
  // which may be resized); empty, the default, folds at kDefaultWrapWidth.
  // Its answers must be at least 4.
  void setWrapWidth(std::function<std::size_t()> width) { wrapWidth_ = std::move(width); }

  // Writes and flushes the prompt, reads the next non-empty line (cut at 1023
  // bytes, the rest of an over-long line discarded), writes a line feed and
  // returns the line as typed, without the CR of a CR LF line end. When input
  // has ended and no non-empty line can come, the line feed is still written,
  // inputEnded() turns true and "" is returned. Once output has failed,
  // nothing is read or written and "" is returned. The line stays valid
  // until the next read.
  std::string_view readCommandLine();

  // Reads lines from source from now on, instead of from the input stream;
  // null (the default) reads the stream. The source must outlive the console
  // or be unset first.
  void setLineSource(LineSource* source) { lineSource_ = source; }

  // Tells observer of each line read from now on; null (the default) tells
  // nobody. The observer must outlive the console or be unset first.
  void setLineObserver(LineObserver* observer) { lineObserver_ = observer; }

  // Clears the input's error state and discards input through the next line
  // feed, waiting for one if none is buffered. Returns at once at end of input.
  void discardInputLine();

  // A pause: discardInputLine, and the observer is told of the line unless
  // input had ended with nothing read.
  void waitForEnter();

  // Writes message to the error stream without its trailing run of CR and LF
  // and with no line end, waits for Enter through discardInputLine and
  // returns 1, the exit status of a failed load.
  int reportErrorAndWait(const std::string& message);

  // Writes "thicket: write error: " and the reason the output failed, with a
  // line feed, to the error stream, and returns 1, the exit status of a run
  // whose output failed. REQUIRES: outputFailed().
  int reportOutputFailure();

  // True once input has ended for good, or output has failed; no later read
  // waits.
  bool inputEnded() const { return inputEnded_; }

  // True once a write to the output stream has failed (a full disk, a closed
  // descriptor, a pipe whose reader is gone). Input then counts as ended,
  // since no answer to it could be shown.
  bool outputFailed() const { return outputError_ != 0; }

  // The errno of the failed write, or EIO when the stream failed without one;
  // 0 while output holds.
  int outputError() const { return outputError_; }

 private:
  // Flushes the output stream and notes whether it has failed since errno
  // was cleared before the writes. Returns true while output holds.
  bool flushOutput();

  // readCommandLine's reading from the line source, after the prompt's line
  // feed: the next non-empty line, cut at kLineBufferSize - 1 bytes.
  std::string_view readSourceLine();

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool inputEnded_ = false;
  int outputError_ = 0;
  char lineBuffer_[kLineBufferSize] = {};
  std::string sourceLine_;  // the last line from the line source
  LineObserver* lineObserver_ = nullptr;
  LineSource* lineSource_ = nullptr;
  std::function<std::size_t()> wrapWidth_;
};

}  // namespace thicket

#endif  // CONSOLE_CONSOLE_H_
