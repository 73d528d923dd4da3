/*
 * Tests runThicketTest by calling it in-process with an argv built from strings and string streams
 * for its output, then checking the exit status, the exact text on each stream and the files left
 * in a scratch folder. Blessing, replay, random and whole exploration, and argument parsing are
 * each driven through the public entry point only. Most cases build tiny game files inline so that
 * a bound, an ending or a goal is reached in a known number of lines. Process-wide settings (a
 * file size limit, an alarm) are set around single runs and undone afterwards.
 */
#include "testrun/test_runner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/scratch_dir.h"

namespace thicket::testrun {

namespace fs = std::filesystem;

namespace {

// argv[0] is a fixed program name because runThicketTest reads options from index 1; the pointers
// come from args, which outlives the call.
int run(const std::vector<std::string>& args, std::string* out, std::string* err) {
  std::vector<const char*> argv{"thicket-test"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream o;
  std::ostringstream e;
  const int status = runThicketTest(static_cast<int>(argv.size()), argv.data(), o, e);
  *out = o.str();
  *err = e.str();
  return status;
}

using support::readFile;
using support::ScratchDir;

// The walkthroughs are copied into the scratch folder so the transcript that --bless derives from
// the walkthrough's name is written there and not beside the examples.
TEST(ThicketTest, BlessWritesExactlyWhatThicketPrintsForTheExamples) {
  // The examples' transcripts are thicket's own output: their replays test it.
  ScratchDir scratch;
  std::vector<std::string> args{"--bless", THICKET_SOURCE_DIR "/examples/lighthouse.json"};
  // Both examples are copied but only lighthouse is passed, so only lighthouse.transcript is
  // written; the cellar copy is left alone.
  for (const char* name : {"cellar", "lighthouse"}) {
    fs::copy_file(fs::path(THICKET_SOURCE_DIR) / "examples" / (std::string(name) + ".walkthrough"),
                  scratch.path() / (std::string(name) + ".walkthrough"));
  }
  const std::string walkthrough = (scratch.path() / "lighthouse.walkthrough").string();
  args.push_back(walkthrough);
  std::string out;
  std::string err;
  EXPECT_EQ(0, run(args, &out, &err)) << err;
  const fs::path written = scratch.path() / "lighthouse.transcript";
  // Exactly one WROTE line: a bound reached during the replay would add runaway: lines and fail
  // this.
  EXPECT_EQ("WROTE " + written.string() + "\n", out);
  EXPECT_EQ(readFile(fs::path(THICKET_SOURCE_DIR) / "examples/lighthouse.transcript"),
            readFile(written));

  // The blessed transcript then passes.
  EXPECT_EQ(0, run({THICKET_SOURCE_DIR "/examples/lighthouse.json", walkthrough}, &out, &err));
  EXPECT_EQ("PASS " + walkthrough + "\n", out);
}

// spin runs spin again, so the first line typed reaches the nested-command bound; status 1 comes
// from that runaway, and the one-line file shows the written walkthrough stops at the line that
// ran away.
TEST(ThicketTest, ExplorationWritesTheWalkthroughsItNames) {
  ScratchDir scratch;
  const fs::path game = scratch.path() / "loop.json";
  std::ofstream(game) << R"({"synonyms": [], "game": {"spin": "c:spin"}})";
  std::string out;
  std::string err;
  EXPECT_EQ(1, run({"--explore", "1", "--steps", "3", "--out", scratch.path().string(),
                    game.string()},
                   &out, &err));
  // The name is the game file's stem, then random-runaway and a count, in the --out folder.
  const fs::path written = scratch.path() / "loop.random-runaway-1.walkthrough";
  EXPECT_NE(std::string::npos, out.find("(" + written.string() + ")")) << out;
  EXPECT_EQ("spin\n", readFile(written));
}

// Each case checks that a problem shows in the status or the report even where a comparison alone
// would pass.
TEST(ThicketTest, NoFailureIsSilent) {
  ScratchDir scratch;
  const auto write = [&](const char* name, const char* text) {
    std::ofstream(scratch.path() / name) << text;
    return (scratch.path() / name).string();
  };
  std::string out;
  std::string err;

  // A runaway blessed into its transcript passes, and is still told.
  const std::string loop = write("loop.json", R"({"synonyms": [], "start": "s:room=hall",
      "game": {"sleep": "c:wait", "wait": "Time passes.", "": "Eh?",
               "*status*": {"*if*": "room=hall", "wait": ["You wait.", "c:sleep"]}}})");
  const std::string walk = write("loop.walkthrough", "wait\nsleep\n");
  // Blessing still exits 1: the runaway is counted before the transcript is written.
  EXPECT_EQ(1, run({"--bless", loop, walk}, &out, &err)) << err;
  // The transcript now agrees, so PASS is printed, but each walkthrough line that hit the bound
  // gets its own runaway line and status stays 1.
  EXPECT_EQ(1, run({loop, walk}, &out, &err)) << err;
  EXPECT_EQ("PASS " + walk + "\nrunaway: 100 nested commands at \"wait\", " + walk +
                " line 1\nrunaway: 100 nested commands at \"sleep\", " + walk + " line 2\n",
            out);

  // A whole search that reaches no ending fails; random runs that miss a
  // goal that an ending holds cannot tell, and do not.
  const std::string endless = write("endless.json", R"({"synonyms": [],
      "game": {"wait": "Time passes.", "": "Eh?"}})");
  // The endless game has no e: ending at all, which a whole search can prove.
  EXPECT_EQ(1, run({"--explore-all", "--out", scratch.path().string(), endless}, &out, &err));
  EXPECT_NE(std::string::npos, out.find("ending: none reachable\n")) << out;
  const std::string far = write("far.json", R"({"synonyms": [], "start": "s:n=0",
      "game": {"": "Eh?", "*status*": [{"*if*": "n=0", "go": "s:n=1"},
      {"*if*": "n=1", "go": "s:n=2"}, {"*if*": "n=2", "go": "s:n=3"},
      {"*if*": "n=3", "go": "e:You won."}]}})");
  // far needs four go lines to end, so two steps never reach won; a random search cannot tell
  // unreached from unreachable, so this is only told and the status stays 0.
  EXPECT_EQ(0, run({"--explore", "1", "--steps", "2", "--goal", "won", "--out",
                    scratch.path().string(), far},
                   &out, &err))
      << out;
  EXPECT_NE(std::string::npos,
            out.find("goal: \"won\" not reached, which a search that is not whole cannot tell"
                     " from never; --explore-all searches every state\n"))
      << out;
  // No ending's text holds lost, which is known without searching, so this fails even for random
  // runs.
  EXPECT_EQ(1, run({"--explore", "1", "--goal", "lost", "--out", scratch.path().string(), far},
                   &out, &err));
  EXPECT_NE(std::string::npos, out.find("goal: \"lost\" is held by no ending")) << out;

  // A missing --out folder is made; one that cannot be is refused before
  // any search.
  EXPECT_EQ(0, run({"--explore-all", "--out", (scratch.path() / "a/b").string(), far}, &out, &err));
  EXPECT_TRUE(fs::exists(scratch.path() / "a/b/far.ending-1.walkthrough"));
  // far.json is a file, so making far.json/x stops with ENOTDIR; nothing reaches standard output,
  // as the folder is checked before any search.
  EXPECT_EQ(2, run({"--explore-all", "--out", (scratch.path() / "far.json/x").string(), far}, &out,
                   &err));
  EXPECT_EQ("", out);
  EXPECT_EQ("thicket-test: cannot make the folder " + (scratch.path() / "far.json/x").string() +
                ": Not a directory\n",
            err);
}

// The names in a folder, sorted, joined by spaces.
std::string listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + " ";
  return joined;
}

// While it lives, files written past `bytes` fail with EFBIG, as on a full
// disk, instead of the process being killed.
class FileSizeLimit {
 public:
  // Only the soft limit changes; SIGXFSZ is ignored so a write past the limit fails with EFBIG
  // instead of killing the test process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is restored before the handler, so no write can meet the lowered limit with the
  // signal's default action back in place.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// Each case pre-creates the file the run will replace, then checks it is untouched and the folder
// lists the same names as before.
TEST(ThicketTest, AFailedWriteLeavesTheOldFileWhole) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after the game file; run in the scratch folder
    const char* file;               // the file written, which exists before
  };
  const Case kCases[] = {
      {"--bless", {"--bless", "walk.walkthrough"}, "walk.transcript"},
      {"exploration", {"--explore", "1", "--steps", "3", "--out", "."},
       "game.random-runaway-1.walkthrough"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const fs::path game = scratch.path() / "game.json";
    std::ofstream(game) << R"({"synonyms": [], "start": "A long hall.", "game": {"spin": "c:spin"}})";
    std::ofstream(scratch.path() / "walk.walkthrough") << "spin\n";
    const fs::path file = scratch.path() / c.file;
    std::ofstream(file) << "old\n";
    const std::string before = listing(scratch.path());
    std::vector<std::string> args{game.string()};
    for (const std::string& arg : c.args) {
      // "." becomes the scratch folder and the walkthrough name a full path; other arguments pass
      // as they are.
      args.push_back(arg == "." ? scratch.path().string()
                     : arg == "walk.walkthrough" ? (scratch.path() / arg).string()
                                                 : arg);
    }
    std::string out;
    std::string err;
    int status = 0;
    {
      // Three bytes is less than old's four, and less than the start text or "spin\n" that the run
      // writes, so the new file's write fails partway.
      const FileSizeLimit limit(3);
      status = run(args, &out, &err);
    }
    EXPECT_EQ(2, status);
    // EFBIG from writing the temporary file reaches standard error as strerror's text.
    EXPECT_EQ("thicket-test: cannot write " + file.string() + ": File too large\n", err);
    EXPECT_EQ("old\n", readFile(file));
    EXPECT_EQ(before, listing(scratch.path()));
  }
}

// Each look prints (1 << 20) / 8 copies of an 8-byte text, 1 MiB; 70 looks give 70 MiB, past the
// 64 MiB a replay reads, so the output is cut and blessing refuses it.
TEST(ThicketTest, BlessRefusesATranscriptLongerThanAReplayReads) {
  // Each look prints 1 MiB: 70 of them pass the 64 MiB a transcript may hold.
  ScratchDir scratch;
  std::string book;
  for (int k = 0; k < (1 << 20) / 8; ++k) book += "A page. ";
  std::ofstream(scratch.path() / "book.json")
      << R"({"synonyms": [], "game": {"look": ")" << book << R"("}})";
  std::string walkthrough;
  for (int k = 0; k < 70; ++k) walkthrough += "look\n";
  std::ofstream(scratch.path() / "walk.walkthrough") << walkthrough;
  std::string out;
  std::string err;
  EXPECT_EQ(2, run({"--bless", (scratch.path() / "book.json").string(),
                    (scratch.path() / "walk.walkthrough").string()},
                   &out, &err));
  EXPECT_EQ("thicket-test: cannot write " + (scratch.path() / "walk.transcript").string() +
                ": longer than 64 MiB\n",
            err);
  // No transcript and no temporary file: the refusal comes before any file is opened.
  EXPECT_EQ("book.json walk.walkthrough ", listing(scratch.path()));
}

// cellar.transcript is a relative link to a file of mode 0640; blessing must replace the file it
// names and leave the link.
TEST(ThicketTest, BlessKeepsTheModeAndFollowsALink) {
  ScratchDir scratch;
  fs::copy_file(THICKET_SOURCE_DIR "/examples/cellar.walkthrough",
                scratch.path() / "cellar.walkthrough");
  std::ofstream(scratch.path() / "recorded.transcript") << "old\n";
  chmod((scratch.path() / "recorded.transcript").c_str(), 0640);
  fs::create_symlink("recorded.transcript", scratch.path() / "cellar.transcript");
  std::string out;
  std::string err;
  EXPECT_EQ(0, run({"--bless", THICKET_SOURCE_DIR "/examples/cellar.json",
                    (scratch.path() / "cellar.walkthrough").string()},
                   &out, &err))
      << err;
  // The rename went over recorded.transcript, the resolved target, so the link itself is still a
  // link.
  EXPECT_TRUE(fs::is_symlink(scratch.path() / "cellar.transcript"));
  EXPECT_EQ(readFile(THICKET_SOURCE_DIR "/examples/cellar.transcript"),
            readFile(scratch.path() / "recorded.transcript"));
  struct stat info {};
  ASSERT_EQ(0, stat((scratch.path() / "recorded.transcript").c_str(), &info));
  // The new file got the old file's permission bits, not those from 0666 and the umask.
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ("cellar.transcript cellar.walkthrough recorded.transcript ", listing(scratch.path()));
}

// Each case links a file the run would write to a file it must keep; kept files are found by
// device and inode, so a link naming them is refused whatever its name.
TEST(ThicketTest, NoWriteReplacesTheGameOrAWalkthroughThroughALink) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after the game file, in the scratch folder
    const char* link;               // a symbolic link to target, written by the run
    const char* target;
    const char* err;
  };
  const Case kCases[] = {
      {"a transcript naming its walkthrough", {"--bless", "a.walkthrough"}, "a.transcript",
       "a.walkthrough", "it is a walkthrough"},
      {"a transcript naming another walkthrough", {"--bless", "a.walkthrough", "b.walkthrough"},
       "a.transcript", "b.walkthrough", "it is a walkthrough"},
      {"a transcript naming the game file", {"--bless", "a.walkthrough"}, "a.transcript",
       "game.json", "it is the game file"},
      {"exploration's walkthrough naming the game file", {"--explore-all", "--out", "."},
       "game.ending-1.walkthrough", "game.json", "it is the game file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    // go reaches an ending in one line, so --explore-all writes game.ending-1.walkthrough, the
    // link in the last case.
    const std::string game = R"({"synonyms": [], "game": {"go": "e:Out."}})";
    std::ofstream(scratch.path() / "game.json") << game;
    std::ofstream(scratch.path() / "a.walkthrough") << "go\n";
    std::ofstream(scratch.path() / "b.walkthrough") << "go\n";
    fs::create_symlink(c.target, scratch.path() / c.link);
    std::vector<std::string> args{(scratch.path() / "game.json").string()};
    for (const std::string& arg : c.args) {
      args.push_back(arg == "."                                    ? scratch.path().string()
                     : arg.find(".walkthrough") != std::string::npos ? (scratch.path() / arg).string()
                                                                     : arg);
    }
    std::string out;
    std::string err;
    EXPECT_EQ(2, run(args, &out, &err));
    EXPECT_EQ("thicket-test: cannot write " + (scratch.path() / c.link).string() + ": " + c.err +
                  "\n",
              err);
    EXPECT_EQ(game, readFile(scratch.path() / "game.json"));
    EXPECT_EQ("go\n", readFile(scratch.path() / "a.walkthrough"));
    EXPECT_EQ("go\n", readFile(scratch.path() / "b.walkthrough"));
  }
}

// Opening without blocking makes a FIFO with no reader fail with ENXIO, so the run returns instead
// of waiting for a reader.
TEST(ThicketTest, BlessRefusesAFifoThatNobodyReads) {
  ScratchDir scratch;
  std::ofstream(scratch.path() / "walk.walkthrough") << "look\n";
  ASSERT_EQ(0, mkfifo((scratch.path() / "walk.transcript").c_str(), 0600));
  std::string out;
  std::string err;
  EXPECT_EQ(2, run({"--bless", THICKET_SOURCE_DIR "/examples/cellar.json",
                    (scratch.path() / "walk.walkthrough").string()},
                   &out, &err));
  EXPECT_EQ("thicket-test: cannot write " + (scratch.path() / "walk.transcript").string() +
                ": No such device or address\n",
            err);
}

// The files a folder holds, by name, with their bytes.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files.emplace(entry.path().filename().string(), readFile(entry.path()));
  }
  return files;
}

// Each exploration runs with one job and with two into separate folders; reports and written files
// must match exactly, so the thread count cannot change what is found.
TEST(ThicketTest, ExplorationOnTwoJobsReportsAndWritesWhatOneDoes) {
  // Whole and cut short by each bound, with goals, hits and output checks:
  // the Lighthouse, and a game of nine rooms searched in part.
  struct Case {
    const char* game;
    std::vector<std::vector<std::string>> explorations;
  };
  const Case kCases[] = {
      {"examples/lighthouse.json",
       {{"--explore", "3000"},
        {"--explore", "500", "--steps", "60", "--goal", "light", "--hits"},
        {"--explore", "300", "--steps", "100000", "--max-memory", "64K"},
        {"--explore-all", "--hits"},
        {"--explore-all", "--goal", "light"},
        {"--explore-all", "--max-states", "50"},
        {"--explore-all", "--max-lines", "2000"},
        {"--explore-all", "--max-memory", "40K"}}},
      {"bench/explore_rooms.json",
       {{"--explore", "1000", "--goal", "beacon", "--hits"},
        {"--explore-all", "--max-states", "2500", "--hits"},
        {"--explore-all", "--max-lines", "30000", "--goal", "beacon"},
        {"--explore-all", "--max-memory", "600K"}}},
  };
  for (const Case& c : kCases) {
    for (const std::vector<std::string>& exploration : c.explorations) {
      std::string shown = c.game;
      for (const std::string& arg : exploration) shown += " " + arg;
      SCOPED_TRACE(shown);
      ScratchDir scratch;
      std::string reports[2];
      std::map<std::string, std::string> written[2];
      for (int jobs = 1; jobs <= 2; ++jobs) {
        const fs::path out = scratch.path() / std::to_string(jobs);
        fs::create_directories(out);
        std::vector<std::string> args = exploration;
        args.insert(args.end(), {"--jobs", std::to_string(jobs), "--out", out.string(),
                                 THICKET_SOURCE_DIR "/" + std::string(c.game)});
        std::string err;
        // A found problem gives 1, so 0 or 1 passes; standard error must still be empty.
        EXPECT_GE(1, run(args, &reports[jobs - 1], &err)) << err;
        EXPECT_EQ("", err);
        // The reports name the folders, which differ.
        std::string& report = reports[jobs - 1];
        // Each occurrence is replaced and the search starts again from the front; OUT cannot
        // contain the folder path, so this ends.
        for (std::size_t at; (at = report.find(out.string())) != std::string::npos;) {
          report.replace(at, out.string().size(), "OUT");
        }
        written[jobs - 1] = filesIn(out);
      }
      EXPECT_EQ(reports[0], reports[1]);
      EXPECT_EQ(written[0], written[1]);
      // Guards against two empty folders comparing equal.
      EXPECT_FALSE(written[0].empty()) << reports[0];
    }
  }
}

// The FIFO has the name an ending walkthrough of g.json takes, so it is listed among endings found
// before and must be refused for reading without blocking.
TEST(ThicketTest, ExplorationRefusesAFifoAmongTheEndingsFoundBefore) {
  // Read back as an ending found before, then written as one: neither waits.
  const std::vector<std::string> kExplorations[] = {{"--explore-all"}, {"--explore", "5"}};
  for (const std::vector<std::string>& exploration : kExplorations) {
    SCOPED_TRACE(exploration[0]);
    ScratchDir scratch;
    std::ofstream(scratch.path() / "g.json") << R"({"synonyms": [], "game": {"go": "e:Out."}})";
    const fs::path fifo = scratch.path() / "g.ending-1.walkthrough";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::vector<std::string> args = exploration;
    args.insert(args.end(), {"--out", scratch.path().string(), (scratch.path() / "g.json").string()});
    std::string out;
    std::string err;
    // SIGALRM's default action ends the process, so a blocked open becomes a failure after 20
    // seconds.
    alarm(20);  // a wait fails the test instead of hanging it
    EXPECT_EQ(2, run(args, &out, &err));
    alarm(0);
    std::string expected = "thicket-test: cannot read " + fifo.string() + ": not a regular file\n";
    // Only the whole search is expected to try writing that name as well, which is refused as not
    // a regular file.
    if (exploration[0] == "--explore-all") {
      expected += "thicket-test: cannot write " + fifo.string() + ": not a regular file\n";
    }
    EXPECT_EQ(expected, err);
  }
}

// Standard output on a full disk: every write fails with ENOSPC.
class FullDisk : public std::streambuf {
 protected:
  // Both paths set errno before reporting failure, so the stream goes bad and the runner can read
  // ENOSPC as the reason.
  int_type overflow(int_type) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = ENOSPC;
    return 0;
  }
};

// Covers help, version, a replay and an exploration with a full standard output; each must end in
// status 2.
TEST(ThicketTest, OutputThatCannotBeWrittenIsAWriteErrorWithItsReason) {
  const std::vector<std::vector<std::string>> kCases = {
      {"--help"},
      {"--version"},
      {THICKET_SOURCE_DIR "/examples/cellar.json", THICKET_SOURCE_DIR "/examples/cellar.walkthrough"},
      {"--explore-all", THICKET_SOURCE_DIR "/examples/cellar.json", "--out", "/nonexistent"},
  };
  for (const std::vector<std::string>& args : kCases) {
    SCOPED_TRACE(args[0]);
    std::vector<const char*> argv{"thicket-test"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    FullDisk full;
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(2, runThicketTest(static_cast<int>(argv.size()), argv.data(), out, err));
    const std::string reason = "thicket-test: write error: No space left on device\n";
    // Only the tail of standard error is checked, as other lines may come before the write error;
    // min keeps substr in range when err is shorter.
    EXPECT_EQ(reason, err.str().substr(err.str().size() - std::min(err.str().size(), reason.size())));
  }
}

// Covers no arguments, a missing value, a non-number, an unknown option, --goal without
// exploration (--explore 0 counts as none) and --hits alone; each stops before any output.
TEST(ThicketTest, WrongArgumentsGiveStatusTwo) {
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"--explore"},
      {"--steps", "many", "game.json"},
      {"--frobnicate", "game.json"},
      {"--goal", "win", "game.json"},
      {"--explore", "0", "--goal", "win", "game.json"},
      {"--hits", "game.json"},
  };
  for (const std::vector<std::string>& args : kCases) {
    std::string out;
    std::string err;
    EXPECT_EQ(2, run(args, &out, &err)) << (args.empty() ? "" : args[0]);
    EXPECT_EQ("", out);
    EXPECT_NE(std::string::npos, err.find("Try 'thicket-test --help'.")) << err;
  }
}

// Control characters in arguments come back escaped, so an error message cannot drive the
// terminal.
TEST(ThicketTest, ArgumentsAreQuotedEscaped) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case kCases[] = {
      {{"--\x1b[2J", "game.json"}, "thicket-test: unknown option '--\\x1b[2J'\n"},
      {{"--steps", "\x1b]0;x\x07", "game.json"},
       "thicket-test: --steps needs a number, not '\\x1b]0;x\\x07'\n"},
      {{"--steps", "100000000000", "game.json"},
       "thicket-test: --steps needs a number of at most 1000000000, not '100000000000'\n"},
      {{"--jobs", "0", "game.json"}, "thicket-test: --jobs needs a number from 1 to 256, not '0'\n"},
      {{"--jobs", "257", "game.json"},
       "thicket-test: --jobs needs a number from 1 to 256, not '257'\n"},
  };
  for (const Case& c : kCases) {
    std::string out;
    std::string err;
    EXPECT_EQ(2, run(c.args, &out, &err));
    EXPECT_EQ(std::string(c.err) + "Try 'thicket-test --help'.\n", err);
  }
}

}  // namespace

}  // namespace thicket::testrun
