// Robustness of the real binary against hostile game files and input: every
// file of a public JSON corpus, huge and deeply nested game files, huge and
// binary input lines, runaway c: directives, and closed or vanishing standard
// streams. Large files are generated into a temporary folder at test time.
// Every run has a generous hang timeout; memory is checked only against
// bounds far above what a sound run needs.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_file.h"

using namespace thicket;

namespace fs = std::filesystem;

namespace {

constexpr int kHangSeconds = 300;

// Where standard input comes from.
enum class Input { kFile, kClosed };
// Where standard output goes.
// kFileOf4KiB: a file that cannot grow past 4 KiB (RLIMIT_FSIZE), with
// SIGXFSZ at its default, which would end the program at the limit.
enum class Output { kFile, kClosed, kFullDevice, kReaderStopsAfter100Bytes, kFileOf4KiB };

struct RunSetup {
  std::vector<std::string> args;
  Input input = Input::kFile;
  fs::path stdinPath = "/dev/null";
  Output output = Output::kFile;
  bool ignoreSigpipe = false;
  // The program's address space in bytes (RLIMIT_AS), or 0 for no limit.
  rlim_t addressSpaceBytes = 0;
};

struct RunResult {
  bool timedOut = false;
  bool exited = false;
  int status = -1;  // exit status when exited, else the signal number
  std::string out;
  std::string err;
  long maxRssKb = 0;
  // Bytes the program read through system calls, its loader's reads of the
  // libraries included (rchar of /proc/PID/io); -1 when unknown.
  long long bytesRead = -1;
};

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  ASSERT_TRUE(file.good()) << path;
}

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

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("thicket-robust-" + std::to_string(getpid()) + "-" +
             std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// Runs the thicket binary in dir with the given streams, killing it after
// kHangSeconds. Standard error and, unless it is closed or piped, standard
// output are captured in files of dir.
RunResult runThicket(const TempDir& dir, const RunSetup& setup) {
  const fs::path outPath = dir / "run.stdout";
  const fs::path errPath = dir / "run.stderr";
  int pipeFds[2] = {-1, -1};
  if (setup.output == Output::kReaderStopsAfter100Bytes && pipe(pipeFds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, setup.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    if (setup.addressSpaceBytes != 0) {
      const rlimit limit{setup.addressSpaceBytes, setup.addressSpaceBytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(119);
    }
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    if (setup.input == Input::kClosed) {
      close(0);
    } else {
      const int fd = open(setup.stdinPath.c_str(), O_RDONLY);
      if (fd < 0 || dup2(fd, 0) < 0) _exit(121);
      close(fd);
    }
    if (setup.output == Output::kClosed) {
      close(1);
    } else if (setup.output == Output::kFullDevice) {
      const int fd = open("/dev/full", O_WRONLY);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(122);
      close(fd);
    } else if (setup.output == Output::kReaderStopsAfter100Bytes) {
      close(pipeFds[0]);
      if (dup2(pipeFds[1], 1) < 0) _exit(122);
      close(pipeFds[1]);
    } else {
      const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(123);
      close(fd);
    }
    if (setup.output == Output::kFileOf4KiB) {
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{4096, 4096};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(118);
    }
    const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(124);
    close(fd);
    std::vector<char*> argv{const_cast<char*>(THICKET_BINARY)};
    for (const std::string& arg : setup.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(THICKET_BINARY, argv.data());
    _exit(125);
  }
  RunResult result;
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return result;
  }
  if (setup.output == Output::kReaderStopsAfter100Bytes) {
    close(pipeFds[1]);
    std::size_t got = 0;
    char buf[100];
    while (got < sizeof buf) {
      const ssize_t n = read(pipeFds[0], buf + got, sizeof buf - got);
      if (n <= 0) break;
      result.out.append(buf + got, static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
    }
    close(pipeFds[0]);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
  // Waits without reaping, so that the ended process's counts can be read.
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) break;
    if (info.si_pid == pid) {
      result.bytesRead = bytesReadBy(pid);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int raw = 0;
  rusage usage{};
  wait4(pid, &raw, 0, &usage);
  result.exited = WIFEXITED(raw);
  result.status = result.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
  result.maxRssKb = usage.ru_maxrss;
  if (setup.output == Output::kFile) result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

// Runs game (written to game.json) with the given bytes on standard input.
RunResult play(const TempDir& dir, const std::string& game, const std::string& input) {
  writeFile(dir / "game.json", game);
  writeFile(dir / "stdin", input);
  RunSetup setup;
  setup.args = {"game.json"};
  setup.stdinPath = dir / "stdin";
  return runThicket(dir, setup);
}

void expectExit(const RunResult& result, int status) {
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

TEST(JsonTestSuite, EveryFilePlaysOrEndsInOneLoadingMessage) {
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

  TempDir dir;
  writeFile(dir / "stdin", "look\n\nquit now\n");
  std::map<std::string, int> outcomes;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    RunSetup setup;
    setup.args = {file.string()};
    setup.stdinPath = dir / "stdin";
    const RunResult result = runThicket(dir, setup);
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
  TempDir dir;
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

  const RunResult result = play(dir, game, "w0\ns123456\nt399999\n");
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
  TempDir dir;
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
    RunSetup setup;
    setup.args = {c.path};
    const RunResult result = runThicket(dir, setup);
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
    TempDir dir;
    std::string game = "{\"synonyms\": [], \"start\": \"Loaded.\", \"x\": [" + value;
    game.reserve(kBytes + 100);
    while (game.size() < kBytes) game += "," + value;
    game += "]}";
    const RunResult result = play(dir, game, "");
    expectExit(result, 0);
    expectSameBytes(transcript("Loaded.\n", {}, ""), result.out);
    EXPECT_EQ("", shown(result.err));
    std::printf("  peak memory: %ld kB\n", result.maxRssKb);
    EXPECT_LT(result.maxRssKb, 2L * 1024 * 1024) << "kB at most";

#ifdef THICKET_SANITIZED
    // The sanitizer reserves terabytes of address space for itself.
    std::printf("  not run under an address space limit: the binary is sanitized\n");
#else
    RunSetup setup;
    setup.args = {"game.json"};
    setup.stdinPath = dir / "stdin";
    setup.addressSpaceBytes = rlim_t{80} << 20;
    const RunResult starved = runThicket(dir, setup);
    expectExit(starved, 1);
    EXPECT_EQ("", shown(starved.out));
    EXPECT_EQ(kErrorOpening, shown(starved.err));
#endif
  }
}

TEST(Hostile, MegabyteStringsAreKeptAndFolded) {
  TempDir dir;
  // Words of 9 letters and a blank: every line folds at its 80th byte.
  const std::string line = repeat("abcdefghi ", 7) + "abcdefghi";
  const std::string text = repeat("abcdefghi ", 99999) + "abcdefghi";
  const std::string key(1000000, 'K');
  const std::string game = "{\"synonyms\": [], \"game\": {\"say\": \"" + text + "\", \"" + key +
                           "\": \"never\", \"\": \"%remainder%\"}}";
  const RunResult result = play(dir, game, "say\n");
  expectExit(result, 0);
  expectSameBytes(transcript("", {repeat(line + "\n", 12500)}, ""), result.out);
  EXPECT_EQ("", shown(result.err));
}

TEST(Hostile, TextWithoutBlanksIsCutEvery79Bytes) {
  // The longer text also shows that folding takes time in proportion to the
  // text: folding by insertion into the whole text would outlast the timeout.
  for (const std::size_t size : {100000, 20000000}) {
    SCOPED_TRACE(size);
    TempDir dir;
    const std::string game =
        "{\"synonyms\": [], \"start\": \"" + std::string(size, 'x') + "\"}";
    const RunResult result = play(dir, game, "");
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
    TempDir dir;
    const RunResult result = play(dir, c.game, "a a\n");
    expectExit(result, c.status);
    expectSameBytes(c.out, result.out);
    expectSameBytes(c.err, result.err);
  }
}

TEST(Hostile, TenMegabyteLineIsCutAndTheRestDiscarded) {
  TempDir dir;
  const std::string game =
      "{\"synonyms\": [], \"game\": {\"look\": \"You look.\", \"\": \"Huh? %remainder%\"}}";
  const RunResult result = play(dir, game, repeat("look ", 2000000) + "\nlook\nxyzzy\n");
  expectExit(result, 0);
  expectSameBytes(transcript("", {"You look.\n", "You look.\n", "Huh? xyzzy \n"}, ""),
                  result.out);
  EXPECT_EQ("", shown(result.err));
  std::printf("  peak memory: %ld kB\n", result.maxRssKb);
  EXPECT_LT(result.maxRssKb, 1024L * 1024) << "kB at most";
}

TEST(Hostile, NulAndHighBytesInInput) {
  TempDir dir;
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
  const RunResult result = play(dir, game, input);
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
  for (int i = 0; i < 60; ++i) input += "fill\ndrain\n";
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
  for (int i = 0; i < 400; ++i) input += "v " + std::to_string(i) + "\n";
  shapes.push_back({"many short variables",
                    "{\"synonyms\": [], \"game\": {\"v\": [\"s:p=%remainder%\"" + sets + "]}}",
                    input, 250 * 1024});
  return shapes;
}

TEST(Hostile, EveryLineIsBoundedInWorkAndMemory) {
  for (const ShapeCase& shape : workShapes()) {
    SCOPED_TRACE(shape.what);
    TempDir dir;
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = play(dir, shape.game, shape.input);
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
  TempDir dir;
  const std::string game =
      "{\"synonyms\": [], \"game\": {\"x\": [\"hit\", \"c:x\", \"c:x\"]}, \"end\": \"Bye.\"}";
  const RunResult result = play(dir, game, "x\nx\n");
  expectExit(result, 0);
  // The typed line and then 10,000 c: directives each print once.
  const std::string hits = repeat("hit\n", 10001);
  expectSameBytes(transcript("", {hits, hits}, "Bye.\n"), result.out);
  EXPECT_EQ("", shown(result.err));
}

TEST(Hostile, CommandsInDeeplyNestedArraysStopAtTheActiveLimit) {
  TempDir dir;
  // 990 nested arrays around a c: of the same command: 100 commands deep,
  // about 100,000 nested actions at once.
  const std::string game = "{\"synonyms\": [], \"game\": {\"x\": " + repeat("[", 990) +
                           "\"hit\", \"c:x\"" + repeat("]", 990) + "}, \"end\": \"Bye.\"}";
  const RunResult result = play(dir, game, "x\nx\n");
  expectExit(result, 0);
  const std::string hits = repeat("hit\n", 100);
  expectSameBytes(transcript("", {hits, hits}, "Bye.\n"), result.out);
  EXPECT_EQ("", shown(result.err));
}

TEST(Hostile, DoublingVariablesStayBounded) {
  TempDir dir;
  // Doubling stops once a substitution would add more than 64 KiB of values:
  // a stays at 10 * 2^12 bytes. Then every c: stores two more copies of a
  // under new names until the variable table's budget is spent; after that an
  // s: that needs more room does nothing.
  std::string game = "{\"synonyms\": [], \"start\": [\"s:a=0123456789\"";
  for (int i = 0; i < 40; ++i) game += ", \"s:a=%a%%a%\"";
  game += ", \"%a%\"], \"game\": {\"x\": [\"s:n=%n%.\", \"s:v%n%=%a%\", \"s:w%n%=%a%\", "
          "\"c:x\", \"c:x\"], \"late\": [\"s:late=" + std::string(70000, 'x') +
          "\", \"late: %late%\"]}}";
  const RunResult result = play(dir, game, "x\nx\nlate\n");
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
  TempDir dir;
  // A typed line is cut at 1023 bytes; a c: line is cut the same way, which
  // also bounds what 100 nested commands hold (y runs itself, printing nothing).
  const std::string line = "say " + repeat("word ", 100000);
  const std::string game = "{\"synonyms\": [], \"game\": {\"say\": \"%remainder%\", "
                           "\"x\": \"c:" + line + "\", \"y\": \"c:y " + line + "\"}}";
  const RunResult result = play(dir, game, line + "\nx\ny\n");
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
    TempDir dir;
    writeFile(dir / "game.json", game);
    writeFile(dir / "broken.json", "{\"synonyms\": [}");
    RunSetup setup;
    setup.args = {"game.json"};
    setup.input = input;
    RunResult result = runThicket(dir, setup);
    expectExit(result, 0);
    expectSameBytes("Name?\n\n-> \nHi .\nWait.\nBye.\n", result.out);
    EXPECT_EQ("", shown(result.err));

    setup.args = {"broken.json"};
    result = runThicket(dir, setup);
    expectExit(result, 1);
    EXPECT_EQ("", shown(result.out));
    EXPECT_EQ("Syntax error:", loadingMessageKind(result.err)) << shown(result.err);
  }
}

TEST(Hostile, FailingStandardOutputStopsTheGameWithAWriteError) {
  TempDir dir;
  // Far more output than a pipe holds, so writes fail once the reader is
  // gone; and input that never ends, which must not be read once output fails.
  const std::string game = "{\"synonyms\": [], \"start\": \"" + repeat("Welcome. ", 100000) +
                           "\", \"game\": {\"\": \"" + repeat("Huh? ", 1000) +
                           "\"}, \"end\": \"Bye.\"}";
  writeFile(dir / "game.json", game);
  const struct {
    const char* what;
    const char* arg;
    Output output;
    bool ignoreSigpipe;
    const char* err;
  } cases[] = {
      {"reader stops", "game.json", Output::kReaderStopsAfter100Bytes, false, "Broken pipe"},
      {"reader stops, SIGPIPE ignored", "game.json", Output::kReaderStopsAfter100Bytes, true,
       "Broken pipe"},
      {"closed", "game.json", Output::kClosed, false, "Bad file descriptor"},
      {"full device", "game.json", Output::kFullDevice, false, "No space left on device"},
      {"file size limit", "game.json", Output::kFileOf4KiB, false, "File too large"},
      {"help on a full device", "--help", Output::kFullDevice, false, "No space left on device"},
      {"version, closed", "--version", Output::kClosed, false, "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup setup;
    setup.args = {c.arg};
    setup.stdinPath = "/dev/zero";
    setup.output = c.output;
    setup.ignoreSigpipe = c.ignoreSigpipe;
    const RunResult result = runThicket(dir, setup);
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
    if (c.output == Output::kReaderStopsAfter100Bytes) {
      EXPECT_EQ("Welcome. Welcome.", result.out.substr(0, 17));
    }
  }
}

}  // namespace
