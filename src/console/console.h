// Console: word-wrapped game text, the command prompt with line input, and the
// error report with its wait for Enter. All reading and writing of the player's
// console goes through one Console, bound to the standard streams by main and
// to string streams by the tests.
#ifndef CONSOLE_CONSOLE_H_
#define CONSOLE_CONSOLE_H_

#include <cstddef>
#include <iosfwd>
#include <string>

// Folds text into lines of at most 79 bytes, breaking at the rightmost space of
// each 80-byte window, keeping line feeds already in the text, and cutting
// after 79 bytes where a window holds neither; such a cut goes before a UTF-8
// character that it would split, if that character is well-formed. Adds no
// final line feed.
std::string wrapText(const std::string& text);

class Console {
 public:
  // The prompt written before each line is read.
  static constexpr char kPrompt[] = "\n-> ";
  // Size of the line buffer: a line holds at most kLineBufferSize - 1 bytes.
  static constexpr std::size_t kLineBufferSize = 1024;

  // The streams must outlive the console. Reads from `in` are expected to flush
  // `out` first (std::cin is tied to std::cout), since the prompt is not
  // flushed on its own.
  Console(std::istream& in, std::ostream& out, std::ostream& err);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes text folded by wrapText, one line feed and a flush. An empty text
  // writes nothing at all.
  void printWrapped(const std::string& text);

  // Writes the prompt, reads the next non-empty line (cut at 1023 bytes, the
  // rest of an over-long line discarded), writes a line feed and returns the
  // line as typed, without the CR of a CR LF line end. When input has ended
  // and no non-empty line can come, the line feed is still written,
  // inputEnded() turns true and "" is returned.
  std::string readCommandLine();

  // Clears the input's error state and discards input through the next line
  // feed, waiting for one if none is buffered. Returns at once at end of input.
  void discardInputLine();

  // Writes message to the error stream without its trailing run of CR and LF
  // and with no line end, waits for Enter through discardInputLine and
  // returns 1, the exit status of a failed load.
  int reportErrorAndWait(const std::string& message);

  // True once input has ended for good; no later read waits.
  bool inputEnded() const { return inputEnded_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool inputEnded_ = false;
  char lineBuffer_[kLineBufferSize] = {};
};

#endif  // CONSOLE_CONSOLE_H_
