// Games of the shapes that once made thicket-check slow or large, generated at
// test time and checked by the real binary: many keys, and long keys above
// many texts. Each run must end within a generous hang guard with the right
// status, and stay under a bound on its peak memory far above what a sound
// run needs; how fast it is belongs to the benchmarks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/checker.h"
#include "check/states.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace thicket::check {

namespace fs = std::filesystem;

namespace {

constexpr int kHangSeconds = 120;
constexpr long kMiB = 1024;  // in the kB of ru_maxrss

struct CheckRun {
  bool timedOut = false;
  int status = -1;  // the exit status, or -1 when ended by a signal
  std::size_t outBytes = 0;
  std::size_t outLines = 0;
  std::size_t longestLine = 0;
  std::string lastLine;
  long peakKb = 0;
};

// Runs thicket-check on path, after options, with standard input at its end.
// Of standard output only its size, its lines, its last line and the length
// of its longest are kept.
CheckRun check(const fs::path& path, const std::vector<std::string>& options = {}) {
  support::Command command;
  command.program = THICKET_CHECK_BINARY;
  command.args = options;
  command.args.push_back(path.string());
  command.stdinFrom = support::Input::kFile;
  command.deadline = std::chrono::seconds(kHangSeconds);
  const support::Outcome outcome = support::runProgram(command);
  CheckRun run;
  run.timedOut = outcome.timedOut;
  run.status = outcome.exited ? outcome.status : -1;
  run.peakKb = outcome.maxRssKb;
  run.outBytes = outcome.out.size();
  std::size_t start = 0;
  for (std::size_t end; (end = outcome.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    ++run.outLines;
    run.longestLine = std::max(run.longestLine, end - start);
    run.lastLine = outcome.out.substr(start, std::min<std::size_t>(end - start, 4096));
  }
  return run;
}

class Shapes : public testing::Test {
 protected:
  fs::path write(const std::string& text) {
    const fs::path path = dir_ / "game.json";
    support::writeFile(path, text);
    return path;
  }

  support::ScratchDir dir_;
};

// {"synonyms":[],"game":{"k0000000":"x",...}} with keys keys, then tail.
std::string manyKeys(std::size_t keys, const std::string& tail) {
  std::string game = "{\"synonyms\":[],\"game\":{";
  char key[32];
  for (std::size_t i = 0; i < keys; ++i) {
    std::snprintf(key, sizeof key, "%s\"k%07zu\":\"x\"", i == 0 ? "" : ",", i);
    game += key;
  }
  return game + "}" + tail + "}";
}

// One key of keyBytes letters above an array of texts copies of text. The
// synonym "k" makes the key typable, however long it is.
std::string longKeyOverTexts(const std::string& start, std::size_t keyBytes,
                             std::size_t texts, const std::string& text) {
  const std::string key(keyBytes, 'k');
  std::string game = "{\"synonyms\":[{\"word\":\"" + key + "\",\"subs\":[\"k\"]}]," + start +
                     "\"game\":{\"" + key + "\":[";
  for (std::size_t i = 0; i < texts; ++i) {
    if (i > 0) game += ',';
    game += "\"" + text + "\"";
  }
  return game + "]}}";
}

TEST_F(Shapes, ManyKeysAreScannedOnce) {
  struct Case {
    const char* what;
    std::size_t keys;
    std::size_t tailBytes;
  };
  // A long text after the keys makes a scan that looks past each key to the
  // end of the file take minutes, well past the hang guard.
  const Case kCases[] = {
      {"200,000 keys", 200000, 0},
      {"400,000 keys, then a text of 56 MB", 400000, std::size_t{56} << 20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string tail =
        c.tailBytes == 0 ? "" : ",\"end\":\"" + std::string(c.tailBytes, 't') + "\"";
    const CheckRun run = check(write(manyKeys(c.keys, tail)));
    EXPECT_FALSE(run.timedOut) << "still running after " << kHangSeconds << " s";
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.outBytes) << run.lastLine.substr(0, 300);
    std::printf("  %s: peak memory %ld kB\n", c.what, run.peakKb);
    EXPECT_LT(run.peakKb, 1024 * kMiB);
  }
}

TEST_F(Shapes, LongKeysOverManyTextsStayFlat) {
  struct Case {
    const char* what;
    std::string game;
    int status;
    std::size_t lines;
  };
  const Case kCases[] = {
      {"290 KB, no finding", longKeyOverTexts("\"start\":\"s:a=1\",", 50000, 40000, "%a%"), 0,
       0},
      {"400 KB, no finding", longKeyOverTexts("\"start\":\"s:a=1\",", 50000, 58000, "%a%"), 0,
       0},
      {"250 KB, a note on every text", longKeyOverTexts("", 50000, 40000, "x:"), 0,
       kMaxFindingsPerCode + 1},
      {"290 KB, a warning on every text", longKeyOverTexts("", 50000, 40000, "%a%"), 2,
       kMaxFindingsPerCode + 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const CheckRun run = check(write(c.game));
    EXPECT_FALSE(run.timedOut) << "still running after " << kHangSeconds << " s";
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.lines, run.outLines);
    // Each written finding names the 50 KB key once.
    EXPECT_LT(run.outBytes, (kMaxFindingsPerCode + 1) * 51000);
    if (c.lines > 0) {
      EXPECT_NE(std::string::npos,
                run.lastLine.find(": 39900 more findings with this code, the first of them here"))
          << run.lastLine.substr(0, 300);
    }
    std::printf("  %s: peak memory %ld kB\n", c.what, run.peakKb);
    EXPECT_LT(run.peakKb, 256 * kMiB);
  }
}

// rooms overlays on room=rI, each with a move to the next room and a c:
// line, after the given start.
std::string roomChain(std::size_t rooms, const std::string& start) {
  std::string game = "{\"synonyms\":[]," + start + "\"game\":{\"look\":\"x\",\"*status*\":[";
  char overlay[128];
  for (std::size_t i = 0; i < rooms; ++i) {
    std::snprintf(overlay, sizeof overlay,
                  "%s{\"*if*\":\"room=r%zu\",\"go\":[\"s:room=r%zu\",\"c:look\"]}",
                  i == 0 ? "" : ",", i, i + 1);
    game += overlay;
  }
  return game + "]}}";
}

TEST_F(Shapes, StatesAreFollowedWithinBounds) {
  std::string manySets = "{\"synonyms\":[],\"start\":[";
  for (std::size_t i = 0; i <= StateMoves::kMaxMoves; ++i) {
    manySets += (i == 0 ? "\"s:a=" : ",\"s:a=") + std::to_string(i % 50) + "\"";
  }
  manySets += "],\"game\":{\"*status*\":{\"*if*\":\"a=7\",\"x\":\"y\"}}}";
  struct Case {
    const char* what;
    std::string game;
    int status;
    std::size_t lines;
    const char* lastCode;
  };
  const Case kCases[] = {
      {"100,000 rooms in a chain from the start", roomChain(100000, "\"start\":\"s:room=r0\","),
       0, 0, ""},
      // r0 is set by nothing (never-set-value), r1 and on only from r0 and on.
      {"100,000 rooms that nothing leads into", roomChain(100000, ""), 2,
       kMaxFindingsPerCode + 2, "[unreachable-value]"},
      {"more s: directives than the moves kept", manySets, 0, 1, "[check-limit]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const CheckRun run = check(write(c.game));
    EXPECT_FALSE(run.timedOut) << "still running after " << kHangSeconds << " s";
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.lines, run.outLines);
    EXPECT_NE(std::string::npos, run.lastLine.find(c.lastCode)) << run.lastLine.substr(0, 300);
    std::printf("  %s: peak memory %ld kB\n", c.what, run.peakKb);
    // An optimized build peaks near 260 MB, one with AddressSanitizer near
    // 650 MB; a move table that grew with the square of the rooms would not.
    EXPECT_LT(run.peakKb, 1024 * kMiB);
  }
}

TEST_F(Shapes, CommandLinesAreMatchedWithinOneLinesWork) {
  // A chain 20 deep, in which every word of a long c: line extends every
  // partial match.
  std::string chain = "\"End\"";
  for (int i = 0; i < 20; ++i) chain = "{\"a\": " + chain + ", \"\": \"x\"}";
  std::string words;
  for (int i = 0; i < 500; ++i) words += "a ";
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += std::string(i > 0 ? "," : "") + "\"c:" + words + "\"";
  struct Case {
    const char* what;
    std::string game;
    int status;
    std::size_t lines;
    const char* lastCode;
    long peakKb;
  };
  const Case kCases[] = {
      {"2,000 long c: lines against a deep chain",
       "{\"synonyms\": [], \"start\": [" + lines + "], \"game\": " + chain + "}", 0, 1,
       "[check-limit]", 256 * kMiB},
      // Cut as a typed line is, its one word is no key.
      {"a c: line of 50 MB",
       "{\"synonyms\": [], \"start\": \"c:" + std::string(50 << 20, 'b') +
           "\", \"game\": {\"b\": \"x\"}}",
       2, 1, "[unknown-command-word]", 512 * kMiB},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const CheckRun run = check(write(c.game));
    EXPECT_FALSE(run.timedOut) << "still running after " << kHangSeconds << " s";
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.lines, run.outLines);
    EXPECT_NE(std::string::npos, run.lastLine.find(c.lastCode)) << run.lastLine;
    std::printf("  %s: peak memory %ld kB\n", c.what, run.peakKb);
    EXPECT_LT(run.peakKb, c.peakKb);
  }
}

// The author's guide's rooms: each an overlay on room=rI with its own "look"
// and moves ["s:room=rJ", "c:look"], and after them two words whose c: lines
// run each other. Every c: line is matched under its room's condition, and
// the pair at the end is still examined.
TEST_F(Shapes, EveryMoveOfManyRoomsIsExamined) {
  constexpr std::size_t kRooms = 30000;
  std::string game = "{\"synonyms\":[],\"start\":[\"s:room=r0\",\"c:look\"],\"game\":{"
                     "\"*status*\":[";
  char overlay[160];
  for (std::size_t i = 0; i < kRooms; ++i) {
    std::snprintf(overlay, sizeof overlay,
                  "%s{\"*if*\":\"room=r%zu\",\"look\":\"Room %zu.\","
                  "\"north\":[\"s:room=r%zu\",\"c:look\"],\"south\":[\"s:room=r%zu\",\"c:look\"]}",
                  i == 0 ? "" : ",", i, i, (i + 1) % kRooms, (i + kRooms - 1) % kRooms);
    game += overlay;
  }
  game += "],\"ping\":\"c:pong\",\"pong\":\"c:ping\"}}";
  const CheckRun run = check(write(game));
  EXPECT_FALSE(run.timedOut) << "still running after " << kHangSeconds << " s";
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(1u, run.outLines);
  EXPECT_NE(std::string::npos, run.lastLine.find("starts a loop through the c: directive at"))
      << run.lastLine;
  std::printf("  peak memory %ld kB\n", run.peakKb);
  // Under the sanitizers, three times what the optimized build takes.
  EXPECT_LT(run.peakKb, 1024 * kMiB);
}

// One long text met by many findings or moves: each finding quotes its head
// only, and is built only when written; the map names its node by a number.
TEST_F(Shapes, OneLongTextMetManyTimesStaysShort) {
  const std::string mega(1 << 20, 'v');
  std::string overKey = "{\"synonyms\":[],\"game\":{\"" + mega + "\":{";
  std::string givenOnce =
      "{\"synonyms\":[],\"start\":\"%x%\",\"game\":{\"go\":\"s:x=" + mega + "\"";
  std::string movesFrom = "{\"synonyms\":[],\"game\":{\"*status*\":{\"*if*\":\"x=" + mega + "\"";
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    overKey += (i > 0 ? ",\"k" : "\"k") + n + "\":null";
    givenOnce += ",\"k" + n + "\":{\"*status*\":{\"*if*\":\"x=a" + n + "\",\"look\":\"t\"}}";
    movesFrom += ",\"w" + n + "\":\"s:x=" + n + "\"";
  }
  overKey += "}}}";
  givenOnce += "}}";
  movesFrom += "},\"go\":\"s:x=" + mega + "\"}}";
  struct Case {
    const char* what;
    const std::string& game;
    std::vector<std::string> options;
    int status;
    std::size_t lines;
  };
  const Case kCases[] = {
      {"a 1 MB key above 20,000 findings", overKey, {}, 2, 1 + kMaxFindingsPerCode + 1},
      {"a 1 MB value quoted by 20,000 findings", givenOnce, {}, 2, kMaxFindingsPerCode + 1},
      {"a 1 MB condition above 20,000 moves", movesFrom, {}, 0, 0},
      {"the map of those moves", movesFrom, {"--map", "x"}, 0, 2 * 20000 + 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const CheckRun run = check(write(c.game), c.options);
    EXPECT_FALSE(run.timedOut) << "still running after " << kHangSeconds << " s";
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.lines, run.outLines);
    EXPECT_LT(run.longestLine, 1000u) << run.lastLine.substr(0, 300);
    std::printf("  %s: peak memory %ld kB, %zu bytes written\n", c.what, run.peakKb,
                run.outBytes);
    EXPECT_LT(run.peakKb, 256 * kMiB);
  }
}

}  // namespace

}  // namespace thicket::check
