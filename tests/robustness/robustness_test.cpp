// Robustness of the real binary against hostile game files and input: every
// file of a public JSON corpus, huge and deeply nested game files, huge and
// binary input lines, runaway c: directives, and closed or vanishing standard
// streams. Large files are generated into a temporary folder at test time.
// Every run has a generous hang timeout; memory is checked only against
// bounds far above what a sound run needs.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_file.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"

using namespace thicket;
using support::Input;
using support::Output;
using support::Outcome;
using support::readFile;
using support::Command;
using support::ScratchDir;
using support::writeFile;

namespace fs = std::filesystem;

namespace {

constexpr int kHangSeconds = 300;

std::string repeat(const std::string& text, std::size_t times) {
  std::string result;
  result.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) result += text;
  return result;
}

// Shows control bytes and cuts long texts so that a failure stays readable.
std::string shown(const std::string& text) {
  std::string result;
  for (unsigned char c : text.substr(0, 2000)) {
    if (c == '\n') {
      result += "\\n\n";
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      result += buf;
    } else {
      result += static_cast<char>(c);
    }
  }
  if (text.size() > 2000) result += "... (" + std::to_string(text.size()) + " bytes)";
  return result;
}

// Compares whole texts; on a difference shows where it starts, with control
// bytes visible and long texts cut around it.
void expectSameBytes(const std::string& want, const std::string& got) {
  if (want == got) return;
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  const std::size_t from = at < 200 ? 0 : at - 200;
  ADD_FAILURE() << "output differs at byte " << at << " of " << got.size() << " (expected "
                << want.size() << " bytes)\nexpected from byte " << from << ":\n"
                << shown(want.substr(from)) << "\nactual from byte " << from << ":\n"
                << shown(got.substr(from));
}

// Runs the thicket binary in dir, killing it after kHangSeconds. Standard
// input is /dev/null unless run says otherwise.
Outcome runThicket(const ScratchDir& dir, Command run) {
  run.program = THICKET_BINARY;
  run.dir = dir.path();
  run.deadline = std::chrono::seconds(kHangSeconds);
  return support::runProgram(run);
}

// A run of thicket with args, standard input from /dev/null.
Command withArgs(std::vector<std::string> args) {
  Command run;
  run.args = std::move(args);
  run.stdinFrom = Input::kFile;
  return run;
}

// Runs game (written to game.json) with the given bytes on standard input.
Outcome play(const ScratchDir& dir, const std::string& game, const std::string& input) {
  writeFile(dir / "game.json", game);
  writeFile(dir / "stdin", input);
  Command run = withArgs({"game.json"});
  run.inputPath = dir / "stdin";
  return runThicket(dir, run);
}

void expectExit(const Outcome& result, int status) {
  EXPECT_FALSE(result.timedOut) << "still running after " << kHangSeconds << " s";
  EXPECT_TRUE(result.exited) << "ended by signal " << result.status << "\n"
                             << shown(result.err);
  if (result.exited) {
    EXPECT_EQ(status, result.status) << shown(result.err);
  }
}

// The exact output of a whole run: the texts of "start", then one prompt and
// reply per line, then the prompt at which input ends, then the "end" text.
std::string transcript(const std::string& start, const std::vector<std::string>& replies,
                       const std::string& end) {
  std::string out = start;
  for (const std::string& reply : replies) out += "\n-> \n" + reply;
  return out + "\n-> \n" + end;
}

// Names the loading message that err holds, or returns "" when it holds none
// or more than one.
std::string loadingMessageKind(const std::string& err) {
  if (err.compare(0, std::strlen(kSyntaxErrorPrefix), kSyntaxErrorPrefix) == 0) {
    const std::string report = err.substr(std::strlen(kSyntaxErrorPrefix));
    if (report.empty()) return "";
    for (const char* message : kLoadingMessages) {
      if (report.find(message) != std::string::npos) return "";
    }
    return "Syntax error:";
  }
  for (const char* message : kLoadingMessages) {
    if (err == message) return message;
  }
  return "";
}

TEST(Hostile, EveryFileOfTheJsonTestSuitePlaysOrEndsInOneLoadingMessage) {
  const fs::path corpus = JSON_TEST_SUITE;
  if (!fs::is_directory(corpus)) {
    GTEST_SKIP() << "The JSON test suite is not at " << corpus
                 << "; put a copy of its test_parsing folder there to run this test.";
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << corpus << " holds no files";

  ScratchDir dir;
  writeFile(dir / "stdin", "look\n\nquit now\n");
  std::map<std::string, int> outcomes;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    Command run = withArgs({file.string()});
    run.inputPath = dir / "stdin";
    const Outcome result = runThicket(dir, run);
    ASSERT_FALSE(result.timedOut);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.status << "\n"
                               << shown(result.err);
    if (result.status == 0) {
      EXPECT_EQ("", shown(result.err));
      ++outcomes["played"];
    } else {
      EXPECT_EQ(1, result.status) << shown(result.err);
      const std::string kind = loadingMessageKind(result.err);
      EXPECT_NE("", kind) << "not one loading message:\n" << shown(result.err);
      ++outcomes[kind];
    }
  }
  for (const auto& [outcome, count] : outcomes) {
    std::printf("  %-36s %d files\n", outcome.c_str(), count);
  }
}

TEST(Hostile, FiftyMegabyteGameFilePlays) {
  ScratchDir dir;
  // 400,000 words with synonyms and texts, about 50 MB in all.
  constexpr int kWords = 400000;
  std::string game = "{\"Synonyms\": [";
  for (int i = 0; i < kWords; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) game += ",";
    game += "{\"Word\": \"w" + n + "\", \"Subs\": [\"s" + n + "\", \"t" + n + "\"]}";
  }
  game += "], \"Start\": \"Ready.\", \"Game\": {";
  const std::string padding(50, '.');
  for (int i = 0; i < kWords; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) game += ",";
    game += "\"W" + n + "\": [\"Word " + n + "\", \"" + padding + "\"]";
  }
  game += "}}";
  ASSERT_GT(game.size(), 50u * 1000 * 1000);

  const Outcome result = play(dir, game, "w0\ns123456\nt399999\n");
  expectExit(result, 0);
  expectSameBytes(transcript("Ready.\n",
                             {"Word 0\n" + padding + "\n", "Word 123456\n" + padding + "\n",
                              "Word 399999\n" + padding + "\n"},
                             ""), result.out);
  EXPECT_EQ("", shown(result.err));
  std::printf("  peak memory: %ld kB\n", result.maxRssKb);
  EXPECT_LT(result.maxRssKb, 3L * 1024 * 1024) << "kB at most";
}

TEST(Hostile, EndlessOrHugeGameFileIsNotRead) {
  ScratchDir dir;
  // A sparse file one byte past the limit, nothing stored: it is refused by
  // its size, before a byte of it is read. An endless device is read up to
  // the limit.
  std::ofstream(dir / "huge.json").close();
  fs::resize_file(dir / "huge.json", kMaxGameFileBytes + 1);
  const long long kLimit = static_cast<long long>(kMaxGameFileBytes);
  const struct {
    std::string path;
    long long minRead;
    long long maxRead;
  } cases[] = {
      {(dir / "huge.json").string(), 0, kLimit / 2},
      {"/dev/zero", kLimit, 2 * kLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome result = runThicket(dir, withArgs({c.path}));
    expectExit(result, 1);
    EXPECT_EQ("", shown(result.out));
    EXPECT_EQ(kErrorOpening, shown(result.err));
    std::printf("  read: %lld bytes, peak memory: %ld kB\n", result.bytesRead, result.maxRssKb);
    EXPECT_GE(result.bytesRead, c.minRead);
    EXPECT_LE(result.bytesRead, c.maxRead);
    EXPECT_LT(result.maxRssKb, 8 * kLimit / 1024) << "kB at most";
  }
}

TEST(Hostile, ArraysOfEmptyValuesLoadOrEndInTheOpeningError) {
  // Empty values take the most memory for their bytes: some fifty times the
  // 10 MB of these files in a JsonCpp document, ten times read for play.
  // Loaded, they play; where memory runs out first, the load ends in the
  // opening error instead of an abort.
  const std::size_t kBytes = 10 * 1000 * 1000;
  for (const std::string value : {"0", "\"\""}) {
    SCOPED_TRACE(value);
    ScratchDir dir;
    std::string game = "{\"synonyms\": [], \"start\": \"Loaded.\", \"x\": [" + value;
    game.reserve(kBytes + 100);
    while (game.size() < kBytes) game += "," + value;
    game += "]}";
    const Outcome result = play(dir, game, "");
    expectExit(result, 0);
    expectSameBytes(transcript("Loaded.\n", {}, ""), result.out);
    EXPECT_EQ("", shown(result.err));
    std::printf("  peak memory: %ld kB\n", result.maxRssKb);
    EXPECT_LT(result.maxRssKb, 2L * 1024 * 1024) << "kB at most";

#ifdef THICKET_SANITIZED
    // The sanitizer reserves terabytes of address space for itself.
    std::printf("  not run under an address space limit: the binary is sanitized\n");
#else
    Command run = withArgs({"game.json"});
    run.inputPath = dir / "stdin";
    run.addressSpaceBytes = rlim_t{80} << 20;
    const Outcome starved = runThicket(dir, run);
    expectExit(starved, 1);
    EXPECT_EQ("", shown(starved.out));
    EXPECT_EQ(kErrorOpening, shown(starved.err));
#endif
  }
}

TEST(Hostile, MegabyteStringsAreKeptAndFolded) {
  ScratchDir dir;
  // Words of 9 letters and a blank: every line folds at its 80th byte.
  const std::string line = repeat("abcdefghi ", 7) + "abcdefghi";
  const std::string text = repeat("abcdefghi ", 99999) + "abcdefghi";
  const std::string key(1000000, 'K');
  const std::string game = "{\"synonyms\": [], \"game\": {\"say\": \"" + text + "\", \"" + key +
                           "\": \"never\", \"\": \"%remainder%\"}}";
  const Outcome result = play(dir, game, "say\n");
  expectExit(result, 0);
  expectSameBytes(transcript("", {repeat(line + "\n", 12500)}, ""), result.out);
  EXPECT_EQ("", shown(result.err));
}

TEST(Hostile, TextWithoutBlanksIsCutEvery79Bytes) {
  // The longer text also shows that folding takes time in proportion to the
  // text: folding by insertion into the whole text would outlast the timeout.
  for (const std::size_t size : {100000, 20000000}) {
    SCOPED_TRACE(size);
    ScratchDir dir;
    const std::string game =
        "{\"synonyms\": [], \"start\": \"" + std::string(size, 'x') + "\"}";
    const Outcome result = play(dir, game, "");
    expectExit(result, 0);
    expectSameBytes(repeat(std::string(79, 'x') + "\n", size / 79) +
                    std::string(size % 79, 'x') + "\n" + transcript("", {}, ""), result.out);
  }
}

TEST(Hostile, NestingUpToTheLimitLoadsAndOneMoreIsASyntaxError) {
  const std::string kTooDeep = "Syntax error:\nExceeded stackLimit in readValue().";
  // Values counted from the top-level object to the innermost value.
  const struct {
    const char* what;
    int levels;
    std::string game;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"arrays", 1000,
       "{\"synonyms\": [], \"start\": " + repeat("[", 998) + "\"Deep.\"" + repeat("]", 998) + "}",
       0, transcript("Deep.\n", {""}, ""), ""},
      {"arrays", 1001,
       "{\"synonyms\": [], \"start\": " + repeat("[", 999) + "\"Deep.\"" + repeat("]", 999) + "}",
       1, "", kTooDeep},
      {"objects", 1000,
       "{\"synonyms\": [], \"GAME\": " + repeat("{\"A\": ", 998) + "\"Deep.\"" +
           repeat("}", 998) + "}",
       0, transcript("", {"...\n"}, ""), ""},
      {"objects", 1001,
       "{\"synonyms\": [], \"GAME\": " + repeat("{\"A\": ", 999) + "\"Deep.\"" +
           repeat("}", 999) + "}",
       1, "", kTooDeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.levels));
    ScratchDir dir;
    const Outcome result = play(dir, c.game, "a a\n");
    expectExit(result, c.status);
    expectSameBytes(c.out, result.out);
    expectSameBytes(c.err, result.err);
  }
}

TEST(Hostile, TenMegabyteLineIsCutAndTheRestDiscarded) {
  ScratchDir dir;
  const std::string game =
      "{\"synonyms\": [], \"game\": {\"look\": \"You look.\", \"\": \"Huh? %remainder%\"}}";
  const Outcome result = play(dir, game, repeat("look ", 2000000) + "\nlook\nxyzzy\n");
  expectExit(result, 0);
  expectSameBytes(transcript("", {"You look.\n", "You look.\n", "Huh? xyzzy \n"}, ""),
                  result.out);
  EXPECT_EQ("", shown(result.err));
  std::printf("  peak memory: %ld kB\n", result.maxRssKb);
  EXPECT_LT(result.maxRssKb, 1024L * 1024) << "kB at most";
}

TEST(Hostile, NulAndHighBytesInInput) {
  ScratchDir dir;
  const std::string game =
      "{\"synonyms\": [], \"game\": {\"look\": \"You look.\", \"\\u00e9t\\u00e9\": "
      "\"Summer.\", \"\": \"%remainder%\"}}";
  std::string low;
  std::string high;
  for (int c = 0x80; c < 0xc0; ++c) low += static_cast<char>(c);
  for (int c = 0xc0; c <= 0xff; ++c) high += static_cast<char>(c);
  const std::string input = std::string("\0look\n", 6) + std::string("look\0more\n", 10) +
                            "\xc3\xa9T\xc3\xa9\n" + "\xc3\x89t\xc3\xa9\n" + low + " " +
                            high + "\n" + std::string("a\0b\0\n", 5);
  const Outcome result = play(dir, game, input);
  expectExit(result, 0);
  expectSameBytes(transcript("",
                             {"You look.\n", "Summer.\n", "\xc3\x89t\xc3\xa9 \n",
                              low + "\n" + high + " \n", "a \n"},
                             ""), result.out);
  EXPECT_EQ("", shown(result.err));
}

// Generated games of the shapes that once made one line take minutes or the
// variables take gigabytes. Each must play to its end within a bounded
// memory; the time bound is only a guard against hangs.
struct ShapeCase {
  const char* what;
  std::string game;
  std::string input;
  long maxRssKb;
};

std::string overlaysOf(int count, const std::string& condition) {
  std::string overlays;
  for (int i = 0; i < count; ++i) {
    overlays += std::string(i > 0 ? "," : "") + "{\"*if*\": \"" + condition + "\", \"k\": \"K\"}";
  }
  return "[" + overlays + "]";
}

#ifdef THICKET_SANITIZED
// Memory is not bounded under the sanitizer, only faults are looked for: a
// shape that repeats its lines to show a bound on memory repeats them a tenth
// as often, through the same code.
constexpr int kRoundsDivisor = 10;
#else
constexpr int kRoundsDivisor = 1;
#endif

std::vector<ShapeCase> workShapes() {
  std::vector<ShapeCase> shapes;
  // One line fans out into 10,000 c: lines, each collecting a node with 50
  // inactive overlays whose condition substitutes a 32 KiB variable.
  shapes.push_back({"c: fan-out over conditions on a large variable",
                    "{\"synonyms\": [], \"start\": [\"s:big=0123456789abcdef0123456789abcdef\"" +
                        repeat(", \"s:big=%big%%big%\"", 10) +
                        "], \"game\": {\"go\": [\"c:n\", \"c:go\", \"c:go\"], \"n\": {\"*status*\": " +
                        overlaysOf(50, "%big%=1") + ", \"\": \".\"}}}",
                    "go\ngo\n", 100 * 1024});
  // 100,000 inactive overlays under one word, typed 500 times on one line.
  shapes.push_back({"many overlays under one word",
                    "{\"synonyms\": [], \"game\": {\"w\": {\"*status*\": " +
                        overlaysOf(100000, "v=1") + ", \"\": \"W\"}}}",
                    repeat("w ", 500) + "\n", 300 * 1024});
  // Chains 20 deep whose every node has 1,000 inactive overlays, walked by a
  // line of 40 words.
  std::string chain = "\"End\"";
  for (int i = 0; i < 20; ++i) {
    chain = "{\"a\": " + chain + ", \"*status*\": " + overlaysOf(1000, "v=1") + "}";
  }
  shapes.push_back({"deep chains of overlays", "{\"synonyms\": [], \"game\": {\"a\": " + chain + "}}",
                    repeat("a ", 40) + "\n", 300 * 1024});
  // Each fill line stores up to 10,000 values of 60 KB; each drain line sets
  // the remainder to a long line and then empties it, 10,000 times, which
  // once freed room in the variables' budget that was never counted.
  const std::string words = repeat("word ", 200);
  std::string input;
  for (int i = 0; i < 60 / kRoundsDivisor; ++i) input += "fill\ndrain\n";
  shapes.push_back({"the remainder drains the variables' budget",
                    "{\"synonyms\": [], \"start\": [\"s:big=" + std::string(60000, 'b') +
                        "\"], \"game\": {"
                        "\"fill\": [\"s:n=%n%.\", \"s:v%n%=%big%\", \"c:fill\", \"c:fill\"], "
                        "\"drain\": [\"c:r " + words + "\", \"s:remainder=\", \"c:drain\", \"c:drain\"], "
                        "\"r\": \"\"}}",
                    input, 250 * 1024});
  // 10,000 variables with short names on every line.
  std::string sets;
  for (int i = 0; i < 10000; ++i) {
    const char name[] = {static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26 % 26),
                         static_cast<char>('a' + i / 676 % 26), '\0'};
    sets += ", \"s:%p%" + std::string(name) + "=1\"";
  }
  input.clear();
  for (int i = 0; i < 400 / kRoundsDivisor; ++i) input += "v " + std::to_string(i) + "\n";
  shapes.push_back({"many short variables",
                    "{\"synonyms\": [], \"game\": {\"v\": [\"s:p=%remainder%\"" + sets + "]}}",
                    input, 250 * 1024});
  return shapes;
}

TEST(Hostile, EveryLineIsBoundedInWorkAndMemory) {
  for (const ShapeCase& shape : workShapes()) {
    SCOPED_TRACE(shape.what);
    ScratchDir dir;
    const auto start = std::chrono::steady_clock::now();
    const Outcome result = play(dir, shape.game, shape.input);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    expectExit(result, 0);
    EXPECT_EQ("", shown(result.err));
    std::printf("  %s: %.2f s, peak memory %ld kB\n", shape.what, seconds, result.maxRssKb);
#ifndef THICKET_SANITIZED
    // The sanitizer's allocator keeps freed memory for a while, so a game
    // that churns through large values peaks far higher under it.
    EXPECT_LT(result.maxRssKb, shape.maxRssKb) << "kB at most";
#endif
  }
}

TEST(Hostile, FanningOutCommandsStopAtTheLimitPerLine) {
  ScratchDir dir;
  const std::string game =
      "{\"synonyms\": [], \"game\": {\"x\": [\"hit\", \"c:x\", \"c:x\"]}, \"end\": \"Bye.\"}";
  const Outcome result = play(dir, game, "x\nx\n");
  expectExit(result, 0);
  // The typed line and then 10,000 c: directives each print once.
  const std::string hits = repeat("hit\n", 10001);
  expectSameBytes(transcript("", {hits, hits}, "Bye.\n"), result.out);
  EXPECT_EQ("", shown(result.err));
}

TEST(Hostile, CommandsInDeeplyNestedArraysStopAtTheActiveLimit) {
  ScratchDir dir;
  // 990 nested arrays around a c: of the same command: 100 commands deep,
  // about 100,000 nested actions at once.
  const std::string game = "{\"synonyms\": [], \"game\": {\"x\": " + repeat("[", 990) +
                           "\"hit\", \"c:x\"" + repeat("]", 990) + "}, \"end\": \"Bye.\"}";
  const Outcome result = play(dir, game, "x\nx\n");
  expectExit(result, 0);
  const std::string hits = repeat("hit\n", 100);
  expectSameBytes(transcript("", {hits, hits}, "Bye.\n"), result.out);
  EXPECT_EQ("", shown(result.err));
}

TEST(Hostile, DoublingVariablesStayBounded) {
  ScratchDir dir;
  // Doubling stops once a substitution would add more than 64 KiB of values:
  // a stays at 10 * 2^12 bytes. Then every c: stores two more copies of a
  // under new names until the variable table's budget is spent; after that an
  // s: that needs more room does nothing.
  std::string game = "{\"synonyms\": [], \"start\": [\"s:a=0123456789\"";
  for (int i = 0; i < 40; ++i) game += ", \"s:a=%a%%a%\"";
  game += ", \"%a%\"], \"game\": {\"x\": [\"s:n=%n%.\", \"s:v%n%=%a%\", \"s:w%n%=%a%\", "
          "\"c:x\", \"c:x\"], \"late\": [\"s:late=" + std::string(70000, 'x') +
          "\", \"late: %late%\"]}}";
  const Outcome result = play(dir, game, "x\nx\nlate\n");
  expectExit(result, 0);
  const std::string a = repeat("0123456789", 4096);
  std::string folded;
  for (std::size_t at = 0; at < a.size(); at += 79) folded += a.substr(at, 79) + "\n";
  expectSameBytes(transcript(folded, {"", "", "late: [NULL]\n"}, ""), result.out);
  EXPECT_EQ("", shown(result.err));
  std::printf("  peak memory: %ld kB\n", result.maxRssKb);
  EXPECT_LT(result.maxRssKb, 1024L * 1024) << "kB at most";
}

TEST(Hostile, LongCommandLinesActAsTyped) {
  ScratchDir dir;
  // A typed line is cut at 1023 bytes; a c: line is cut the same way, which
  // also bounds what 100 nested commands hold (y runs itself, printing nothing).
  const std::string line = "say " + repeat("word ", 100000);
  const std::string game = "{\"synonyms\": [], \"game\": {\"say\": \"%remainder%\", "
                           "\"x\": \"c:" + line + "\", \"y\": \"c:y " + line + "\"}}";
  const Outcome result = play(dir, game, line + "\nx\ny\n");
  expectExit(result, 0);
  const std::size_t firstReply = result.out.find("\n-> \n") + 5;
  const std::size_t secondPrompt = result.out.find("\n-> \n", firstReply);
  ASSERT_NE(std::string::npos, secondPrompt);
  const std::string reply = result.out.substr(firstReply, secondPrompt - firstReply);
  EXPECT_GT(reply.size(), 1000u);
  expectSameBytes(transcript("", {reply, reply, ""}, ""), result.out);
  EXPECT_EQ("", shown(result.err));
}

TEST(Hostile, ClosedOrEmptyStandardInputEndsTheGame) {
  const std::string game =
      "{\"synonyms\": [], \"start\": [\"Name?\", \"s:name\", \"Hi %name%.\", \"p:Wait.\"], "
      "\"game\": {\"\": \"Huh?\"}, \"end\": \"Bye.\"}";
  for (const Input input : {Input::kFile, Input::kClosed}) {
    SCOPED_TRACE(input == Input::kClosed ? "closed" : "/dev/null");
    ScratchDir dir;
    writeFile(dir / "game.json", game);
    writeFile(dir / "broken.json", "{\"synonyms\": [}");
    Command run = withArgs({"game.json"});
    run.stdinFrom = input;
    Outcome result = runThicket(dir, run);
    expectExit(result, 0);
    expectSameBytes("Name?\n\n-> \nHi .\nWait.\nBye.\n", result.out);
    EXPECT_EQ("", shown(result.err));

    run.args = {"broken.json"};
    result = runThicket(dir, run);
    expectExit(result, 1);
    EXPECT_EQ("", shown(result.out));
    EXPECT_EQ("Syntax error:", loadingMessageKind(result.err)) << shown(result.err);
  }
}

TEST(Hostile, FailingStandardOutputStopsTheGameWithAWriteError) {
  ScratchDir dir;
  // Far more output than a pipe holds, so writes fail once the reader is
  // gone; and input that never ends, which must not be read once output fails.
  const std::string game = "{\"synonyms\": [], \"start\": \"" + repeat("Welcome. ", 100000) +
                           "\", \"game\": {\"\": \"" + repeat("Huh? ", 1000) +
                           "\"}, \"end\": \"Bye.\"}";
  writeFile(dir / "game.json", game);
  enum class Sink { kReaderStopsAfter100Bytes, kClosed, kFullDevice, kFileOf4KiB };
  const struct {
    const char* what;
    const char* arg;
    Sink output;
    bool ignoreSigpipe;
    const char* err;
  } cases[] = {
      {"reader stops", "game.json", Sink::kReaderStopsAfter100Bytes, false, "Broken pipe"},
      {"reader stops, SIGPIPE ignored", "game.json", Sink::kReaderStopsAfter100Bytes, true,
       "Broken pipe"},
      {"closed", "game.json", Sink::kClosed, false, "Bad file descriptor"},
      {"full device", "game.json", Sink::kFullDevice, false, "No space left on device"},
      {"file size limit", "game.json", Sink::kFileOf4KiB, false, "File too large"},
      {"help on a full device", "--help", Sink::kFullDevice, false, "No space left on device"},
      {"version, closed", "--version", Sink::kClosed, false, "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Command run = withArgs({c.arg});
    run.inputPath = "/dev/zero";
    run.ignoreSigpipe = c.ignoreSigpipe;
    switch (c.output) {
      case Sink::kReaderStopsAfter100Bytes:
        run.stdoutTo = Output::kPipeReadThenClosed;
        run.pipeBytes = 100;
        break;
      case Sink::kClosed:
        run.stdoutTo = Output::kClosed;
        break;
      case Sink::kFullDevice:
        run.stdoutTo = Output::kFile;
        run.outputPath = "/dev/full";
        break;
      case Sink::kFileOf4KiB:
        // With SIGXFSZ at its default, which would end the program there.
        run.fileSizeBytes = 4096;
        break;
    }
    const Outcome result = runThicket(dir, run);
    // A write to a pipe without a reader may end the program by SIGPIPE, the
    // way it ends any filter; else the failed write ends the game and is
    // reported the way Unix tools report it.
    if (!result.exited && !result.timedOut && !c.ignoreSigpipe) {
      EXPECT_EQ(SIGPIPE, result.status);
      EXPECT_EQ("", shown(result.err));
    } else {
      expectExit(result, 1);
      EXPECT_EQ(shown("thicket: write error: " + std::string(c.err) + "\n"), shown(result.err));
    }
    if (c.output == Sink::kReaderStopsAfter100Bytes) {
      EXPECT_EQ("Welcome. Welcome.", result.out.substr(0, 17));
    }
  }
}

}  // namespace
