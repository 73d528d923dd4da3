/*
 * Checks Console, wrapText and cutTypedLine using string streams, an output device that holds only
 * so many bytes, and a line source with fixed lines. Folding is checked case by case at the
 * default width of 79 and at small widths. It is also checked against foldByWindow, a slower model
 * that edits a copy in place, over random ASCII texts from a fixed seed. Reading is checked for
 * skipped empty lines, the 1023-byte cut, CR LF line ends, end of input and observer calls.
 * Writing is checked for the single closing line feed and for what happens once the device refuses
 * bytes.
 */
#include "console/console.h"

#include <cerrno>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace thicket {

namespace {

// A console over string streams, with the input given up front.
struct FakeConsole {
  explicit FakeConsole(const std::string& input) : in(input), console(in, out, err) {}
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  // Declared after the three streams it binds, so they are built before it and outlive it.
  Console console;
};

// With width 79 each window is 80 bytes. In "2, space, 100" the first window, "ab " and 77 b,
// holds a space at index 2, so "ab" ends the first line. The 100 b then hold no space, so 79 go
// and 21 remain, fewer than a window. In "two spaces at the break" only the space at index 79
// becomes the feed, and the one at 78 stays at the end of the line.
TEST(Console, WrapTextFoldsAtTheRightmostSpaceOfEachWindow) {
  const std::string a75(75, 'a');
  const std::string b100(100, 'b');
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  } cases[] = {
      {"79 bytes stay", std::string(79, 'x'), std::string(79, 'x')},
      {"80 bytes are cut", std::string(80, 'x'), std::string(79, 'x') + "\nx"},
      {"81 bytes are cut", std::string(81, 'x'), std::string(79, 'x') + "\nxx"},
      {"space at the 80th", std::string(79, 'x') + " ", std::string(79, 'x') + "\n"},
      {"75, space, 10", a75 + " " + std::string(10, 'c'), a75 + "\n" + std::string(10, 'c')},
      {"2, space, 100", "ab " + b100, "ab\n" + b100.substr(0, 79) + "\n" + b100.substr(79)},
      {"feed then long run", std::string(50, 'x') + "\n" + b100,
       std::string(50, 'x') + "\n" + b100.substr(0, 79) + "\n" + b100.substr(79)},
      {"feed at the 80th", std::string(79, 'x') + "\n" + std::string(5, 'y'),
       std::string(79, 'x') + "\n" + std::string(5, 'y')},
      {"two spaces at the break", std::string(78, 'x') + "  " + "yy",
       std::string(78, 'x') + " \n" + "yy"},
      {"tabs never break", std::string(40, 'a') + "\t" + std::string(39, 'b'),
       std::string(40, 'a') + "\t" + std::string(38, 'b') + "\nb"},
      {"trailing feed stays", "hello\n", "hello\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, wrapText(c.text));
  }
}

// Returns text repeated count times; builds the runs of multi-byte letters below.
std::string times(std::size_t count, const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < count; ++i) result += text;
  return result;
}

// Traced at width 79: 30 three-byte letters are 90 bytes, and byte 78 leads the 27th letter, which
// would lose two bytes, so the cut moves back to 78 and 26 letters stay. For 25 four-byte letters
// the bytes at 78 and 77 are continuations and 76 leads, so 19 letters stay. A lead byte whose
// next byte is out of its range, as in ED A0, counts as no character, and the cut stays at 79.
TEST(Console, WrapTextCutsLongWordsBeforeACharacterTheyWouldSplit) {
  const std::string e = "\xC3\xA9";             // two bytes
  const std::string han = "\xE4\xB8\xAD";       // three bytes
  const std::string face = "\xF0\x9F\x98\x80";  // four bytes
  const std::string x78(78, 'x');
  const std::string x77(77, 'x');
  const std::string y10(10, 'y');
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  } cases[] = {
      {"2-byte letter at the cut", times(40, e), times(39, e) + "\n" + e},
      {"3-byte letter, 1 byte in", times(30, han), times(26, han) + "\n" + times(4, han)},
      {"3-byte letter, 2 bytes in", "xx" + times(30, han),
       "xx" + times(25, han) + "\n" + times(5, han)},
      {"4-byte letter, 3 bytes in", times(25, face), times(19, face) + "\n" + times(6, face)},
      {"letter ends at the cut", "x" + times(30, han), "x" + times(26, han) + "\n" + times(4, han)},
      {"every cut of a long run", times(60, han),
       times(26, han) + "\n" + times(26, han) + "\n" + times(8, han)},
      {"a blank still wins", times(20, han) + " " + times(20, han),
       times(20, han) + "\n" + times(20, han)},
      {"continuation bytes only", std::string(100, '\x80'),
       std::string(79, '\x80') + "\n" + std::string(21, '\x80')},
      {"lead byte without its tail", x78 + "\xE4" + y10, x78 + "\xE4\n" + y10},
      {"surrogate is not well-formed", x77 + "\xED\xA0\x80" + y10,
       x77 + "\xED\xA0\n\x80" + y10},
      {"last letter before the surrogates", x77 + "\xED\x9F\xBF" + y10,
       x77 + "\n\xED\x9F\xBF" + y10},
      {"overlong is not well-formed", x77 + "\xE0\x80\x80" + y10,
       x77 + "\xE0\x80\n\x80" + y10},
      {"past U+10FFFF is not well-formed", x77 + "\xF4\x90\x80\x80" + y10,
       x77 + "\xF4\x90\n\x80\x80" + y10},
      {"letter cut short by the text's end", x78 + "\xE4\xB8", x78 + "\xE4\n\xB8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, wrapText(c.text));
  }
}

// The fold as it reads on paper: a window of 80 bytes ending at p, in a copy
// that grows by one byte at each inserted line feed.
std::string foldByWindow(std::string text) {
  // p is the index of the last byte of the current 80-byte window, which starts at s = p - 79.
  std::size_t p = 79;
  while (p < text.size()) {
    const std::size_t s = p - 79;
    const std::size_t n = text.find('\n', s);
    if (n != std::string::npos && n <= p) {
      // The next window starts right after the feed already at n and ends 79 bytes later.
      p = n + 80;
      continue;
    }
    std::size_t b = p + 1;
    while (b > s && text[b - 1] != ' ') --b;
    if (b > s) {
      // The space itself becomes the feed, so the copy keeps its length and the next window starts
      // at b.
      text[b - 1] = '\n';
      p = b - 1 + 80;
      continue;
    }
    // Inserting at p leaves 79 bytes on the line; the feed now sits at p, so the next window runs
    // from p + 1 to p + 80. The model has no UTF-8 rule, so the random texts below use ASCII only.
    text.insert(p, 1, '\n');
    p += 80;
  }
  return text;
}

TEST(Console, WrapTextMatchesTheWindowFoldOnLongAndMixedTexts) {
  // A fixed seed makes every round repeatable, and SCOPED_TRACE prints the text of a failing
  // round.
  std::mt19937 random(20261213);
  const char bytes[] = {'a', 'b', ' ', ' ', '\n', '\t'};
  for (int round = 0; round < 2000; ++round) {
    // Few spaces and feeds in some texts, many in others, so that hard cuts,
    // breaks at spaces and existing feeds all meet window edges.
    const std::size_t length = random() % 400;
    const unsigned sparse = 1 + random() % 60;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      // sparse sets how often a byte is a space, a feed or a tab rather than 'a' or 'b': with
      // sparse 1 every byte is, with 60 about one in 60. A space is twice as likely as a feed or a
      // tab.
      text += random() % sparse == 0 ? bytes[2 + random() % 4] : bytes[random() % 2];
    }
    SCOPED_TRACE(text);
    ASSERT_EQ(foldByWindow(text), wrapText(text));
  }
  const std::string run(1000, 'z');
  std::string cut;
  // 1000 bytes make twelve lines of 79 and a last one of 52; the final feed is dropped because
  // wrapText adds none at the end.
  for (std::size_t i = 0; i < run.size(); i += 79) cut += run.substr(i, 79) + "\n";
  cut.pop_back();
  EXPECT_EQ(cut, wrapText(run)) << "a long run is cut after every 79th byte";
}

TEST(Console, PrintWrappedEndsWithOneLineFeedAndEmptyPrintsNothing) {
  FakeConsole f("");
  f.console.printWrapped("");
  EXPECT_EQ("", f.out.str());
  // "hello\n" fits in 79 bytes, so it is written unchanged and printWrapped's own feed follows,
  // giving two.
  f.console.printWrapped("hello\n");
  EXPECT_EQ("hello\n\n", f.out.str());
}

TEST(Console, ReadCommandLineSkipsEmptyLinesUnderOnePrompt) {
  FakeConsole f("\n\nlook\n   \n");
  EXPECT_EQ("look", f.console.readCommandLine());
  EXPECT_EQ("   ", f.console.readCommandLine());
  // Each read writes its prompt once, then a line feed after the line; the two empty lines before
  // "look" bring no prompt of their own.
  EXPECT_EQ("\n-> \n\n-> \n", f.out.str());
  EXPECT_FALSE(f.console.inputEnded());
}

TEST(Console, ReadCommandLineCutsLongLinesAt1023Bytes) {
  const std::string exact(1023, 'a');
  const std::string longer(1500, 'b');
  FakeConsole f(exact + "\n" + longer + "\nnext\n");
  EXPECT_EQ(exact, f.console.readCommandLine());
  // The 1500-byte line fills the buffer, so the read returns its first 1023 bytes and discards the
  // rest through its line feed; "next" is then read whole.
  EXPECT_EQ(longer.substr(0, 1023), f.console.readCommandLine());
  EXPECT_EQ("next", f.console.readCommandLine());
}

// In "1022 bytes, CR LF" the buffer holds 1022 a and the CR, gcount is 1024 with the feed, and the
// CR at index 1022 is dropped. With 1023 a the buffer fills before the CR, which goes with the
// discarded rest of the line. A CR at the end of input stays, since no feed followed it.
TEST(Console, ReadCommandLineTakesCrLfAsALineEnd) {
  const std::string a1022(1022, 'a');
  const std::string a1023(1023, 'a');
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "look\r\nnorth\r\n", {"look", "north"}},
      {"an empty CR LF line is skipped", "\r\n\r\nlook\r\n", {"look"}},
      {"only the last CR goes", "x\r\r\n", {"x\r"}},
      {"a CR inside stays", "a\rb\r\n", {"a\rb"}},
      {"a CR at the end of input stays", "last\r", {"last\r"}},
      {"1022 bytes, CR LF", a1022 + "\r\nnext\r\n", {a1022, "next"}},
      {"1023 bytes, CR LF: whole", a1023 + "\r\nnext\r\n", {a1023, "next"}},
      {"1024 bytes, CR LF: cut", a1023 + "b\r\nnext\r\n", {a1023, "next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeConsole f(c.input);
    for (const std::string& line : c.lines) EXPECT_EQ(line, f.console.readCommandLine());
    // One more read past the last line finds the end of input.
    EXPECT_EQ("", f.console.readCommandLine());
    EXPECT_TRUE(f.console.inputEnded());
  }
}

// An output device with room for so many bytes; a write past them fails with
// the given errno (none when 0).
class SmallDevice : public std::streambuf {
 public:
  SmallDevice(std::size_t room, int error) : room_(room), error_(error) {}
  const std::string& written() const { return written_; }

 protected:
  // Stores as many bytes as room still allows. Returning fewer than n makes the ostream's write
  // fail, and errno is set only in that case.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t fits = std::min(room_ - written_.size(), static_cast<std::size_t>(n));
    written_.append(s, fits);
    if (fits < static_cast<std::size_t>(n) && error_ != 0) errno = error_;
    return static_cast<std::streamsize>(fits);
  }
  // The device sets no put area, so each single byte, as from put, arrives here and goes through
  // xsputn. An eof argument is answered with success.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  std::size_t room_;
  int error_;
  std::string written_;
};

TEST(Console, FailedOutputStopsWritingAndReading) {
  // The run: a text, two reads of "one" and "two", and another text.
  const std::string all = "Hello.\n\n-> \n\n-> \nBye.\n";
  // all is 22 bytes: 7 for "Hello.\n", 5 for each prompt with its line feed, and 5 for "Bye.\n". A
  // room of 7 takes "Hello.\n" whole and fails the first prompt, so nothing is read. A room of 11
  // adds one prompt, so "one" is read and the line feed after it fails, leaving "two" and "three"
  // unread.
  struct Case {
    const char* what;
    std::size_t room;
    int error;
    std::string written;
    std::string unread;
    const char* report;
  } cases[] = {
      {"room for all", all.size(), ENOSPC, all, "three\n", nullptr},
      {"text cut short", 3, ENOSPC, "Hel", "one\ntwo\nthree\n",
       "thicket: write error: No space left on device\n"},
      {"prompt fails: nothing read", 7, EPIPE, "Hello.\n", "one\ntwo\nthree\n",
       "thicket: write error: Broken pipe\n"},
      {"line feed after a read fails", 11, EBADF, "Hello.\n\n-> ", "two\nthree\n",
       "thicket: write error: Bad file descriptor\n"},
      {"no errno", 3, 0, "Hel", "one\ntwo\nthree\n",
       "thicket: write error: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in("one\ntwo\nthree\n");
    SmallDevice device(c.room, c.error);
    std::ostream out(&device);
    std::ostringstream err;
    Console console(in, out, err);
    console.printWrapped("Hello.");
    const std::string first(console.readCommandLine());
    const std::string second(console.readCommandLine());
    console.printWrapped("Bye.");
    EXPECT_EQ(c.written, device.written());
    // tellg gives how far the console read; the rest of the string is what stayed unread.
    EXPECT_EQ(c.unread, in.str().substr(static_cast<std::size_t>(in.tellg())));
    EXPECT_EQ(c.report != nullptr, console.outputFailed());
    if (c.report == nullptr) {
      EXPECT_EQ("one", first);
      EXPECT_EQ("two", second);
      EXPECT_FALSE(console.inputEnded());
      continue;
    }
    EXPECT_EQ("", first);
    EXPECT_EQ("", second);
    EXPECT_TRUE(console.inputEnded());
    // The failed flush set inputEnded, so discardInputLine returns without touching the input.
    console.discardInputLine();
    EXPECT_EQ(c.unread, in.str().substr(static_cast<std::size_t>(in.tellg())))
        << "a pause reads nothing either";
    EXPECT_EQ(1, console.reportOutputFailure());
    EXPECT_EQ(c.report, err.str());
  }
}

TEST(Console, ReadCommandLineAtEndOfInput) {
  // "last" ends with no feed: the first read stores it and sets only eofbit, and the second stores
  // nothing and ends input. The third finds input already ended and skips reading, yet each read
  // still writes its prompt and line feed.
  FakeConsole f("last");
  EXPECT_EQ("last", f.console.readCommandLine());
  EXPECT_FALSE(f.console.inputEnded());
  EXPECT_EQ("", f.console.readCommandLine());
  EXPECT_TRUE(f.console.inputEnded());
  EXPECT_EQ("", f.console.readCommandLine());
  EXPECT_EQ("\n-> \n\n-> \n\n-> \n", f.out.str());
}

TEST(Console, DiscardInputLineConsumesExactlyOneLine) {
  FakeConsole f("typed ahead\nsecond\n");
  f.console.discardInputLine();
  EXPECT_EQ("second", f.console.readCommandLine());

  FakeConsole g("first\nsecond\nthird\n");
  EXPECT_EQ("first", g.console.readCommandLine());
  g.console.discardInputLine();
  EXPECT_EQ("third", g.console.readCommandLine());
}

TEST(Console, LineObserverHearsEachLineReturnedAndNotTheEnd) {
  struct Recorder : LineObserver {
    void lineRead(const std::string& line) override { lines += "[" + line + "]"; }
    std::string lines;
  } recorder;
  // The empty line is skipped unheard, and the CR is gone before the observer hears "look".
  // discardInputLine tells nobody, the 1100-byte line is heard as its first 1023 bytes, and the
  // read at end of input is not heard.
  FakeConsole f("\nlook\r\nskipped by a pause\n" + std::string(1100, 'x') + "\n");
  f.console.setLineObserver(&recorder);
  EXPECT_EQ("look", f.console.readCommandLine());
  f.console.discardInputLine();
  f.console.readCommandLine();
  f.console.readCommandLine();
  EXPECT_EQ("[look][" + std::string(1023, 'x') + "]", recorder.lines);
}

TEST(Console, ReportErrorAndWaitTrimsTrailingLineEndsOnly) {
  struct Case {
    std::string message;
    std::string want;
  } cases[] = {
      {"Error opening game file.", "Error opening game file."},
      {"Bad.\r\n", "Bad."},
      {"Bad.\n\n\n", "Bad."},
      {"Syntax error:\n* Line 1\r\n  here\n", "Syntax error:\n* Line 1\r\n  here"},
      {"\r\n", ""},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh console whose wait consumes "Enter", so "next" is left for the
    // getline below.
    FakeConsole f("Enter\nnext\n");
    EXPECT_EQ(1, f.console.reportErrorAndWait(c.message));
    EXPECT_EQ(c.want, f.err.str());
    EXPECT_EQ("", f.out.str());
    std::string rest;
    std::getline(f.in, rest);
    EXPECT_EQ("next", rest) << "the wait consumes exactly one line";
  }
  FakeConsole atEnd("");
  EXPECT_EQ(1, atEnd.console.reportErrorAndWait("x")) << "returns at once at end of input";
}

}  // namespace

namespace {

// "a everyone" at width 9 is exactly one 10-byte window, whose rightmost space is at index 1. In
// the UTF-8 case the first window, "abc" and both bytes of the é, holds no space, and a cut at 4
// would split the é, so it moves back to 3. The next window's cut at 4 falls after 'y', which
// starts no character, so it stays.
TEST(Console, WrapTextFoldsAtTheWidthGiven) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t width;
    std::string want;
  } cases[] = {
      {"fits", "every one of us", 15, "every one of us"},
      {"breaks at the space", "every one of us", 14, "every one of\nus"},
      {"a word that fits moves down", "a everyone", 9, "a\neveryone"},
      {"a longer word is cut", "abcdefghij", 4, "abcd\nefgh\nij"},
      {"not inside a UTF-8 character", "abc\xC3\xA9xyz", 4, "abc\n\xC3\xA9xy\nz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, wrapText(c.text, c.width));
  }
}

TEST(Console, PrintsAtTheWidthAskedBeforeEachText) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Console console(in, out, err);
  std::size_t width = 10;
  // The lambda reads width by reference, so changing it to 14 shows that each printWrapped asks
  // again. At 10 the 11-byte window breaks after "two"; at 14 the 15-byte window breaks after
  // "three".
  console.setWrapWidth([&width] { return width; });
  console.printWrapped("one two three four");
  width = 14;
  console.printWrapped("one two three four");
  EXPECT_EQ("one two\nthree four\none two three\nfour\n", out.str());
}

}  // namespace

namespace {

// Lines given up front, as a line editor would read them; records prompts.
class FakeLineSource : public LineSource {
 public:
  explicit FakeLineSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // Records each prompt in brackets, marking a read that is not remembered with "|pause", before
  // checking for lines, so a read past the end is recorded too. Once the lines run out, every
  // later call returns false.
  bool readLine(const char* prompt, bool remember, std::string* line) override {
    asked += std::string("[") + prompt + (remember ? "]" : "|pause]");
    if (next_ == lines_.size()) return false;
    *line = lines_[next_++];
    return true;
  }
  std::string asked;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

TEST(Console, ReadsFromALineSourceAsFromTheStream) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string want;
    std::string wantAsked;
    std::string wantOut;
    bool ended;
  } cases[] = {
      {"a line", {"look"}, "look", "[-> ]", "\n\n", false},
      {"empty lines are skipped without a prompt", {"", "", "take"}, "take", "[-> ][][]",
       "\n\n", false},
      {"cut at 1023 bytes", {std::string(1500, 'x')}, std::string(1023, 'x'), "[-> ]", "\n\n",
       false},
      {"end of input", {}, "", "[-> ]", "\n\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream holds a line that no case expects, so any read from it would fail the check.
    FakeConsole fake("stream lines are not read\n");
    FakeLineSource source(c.lines);
    fake.console.setLineSource(&source);
    EXPECT_EQ(c.want, fake.console.readCommandLine());
    EXPECT_EQ(c.wantAsked, source.asked);
    EXPECT_EQ(c.wantOut, fake.out.str());
    EXPECT_EQ(c.ended, fake.console.inputEnded());
  }
}

TEST(Console, APauseReadsOneLineFromTheSource) {
  FakeConsole fake("");
  FakeLineSource source({"anything", "look"});
  fake.console.setLineSource(&source);
  // waitForEnter asks with an empty prompt that is not remembered and takes "anything", leaving
  // "look" for the next read.
  fake.console.waitForEnter();
  EXPECT_EQ("look", fake.console.readCommandLine());
  EXPECT_EQ("[|pause][-> ]", source.asked);
}

}  // namespace

TEST(Console, StopsAtTheBufferAndAtANul) {
  const std::string longLine(2000, 'x');
  EXPECT_EQ(cutTypedLine("take lamp"), "take lamp");
  EXPECT_EQ(cutTypedLine(longLine).size(), Console::kLineBufferSize - 1);
  // The explicit length keeps the NUL and "lamp" in the view; a plain literal would end at the
  // NUL.
  EXPECT_EQ(cutTypedLine(std::string_view("take\0lamp", 9)), "take");
  // The 1023-byte limit applies before the search for a NUL, so a NUL at byte 2000 makes no
  // difference.
  EXPECT_EQ(cutTypedLine(longLine + std::string(1, '\0')).size(), Console::kLineBufferSize - 1);
  EXPECT_EQ(cutTypedLine(""), "");
}

}  // namespace thicket
