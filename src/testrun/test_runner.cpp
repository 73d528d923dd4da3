#include "testrun/test_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/escape.h"
#include "game/game.h"
#include "game/game_file.h"
#include "testrun/coverage.h"
#include "testrun/explore.h"
#include "testrun/explore_report.h"
#include "testrun/output_checks.h"
#include "testrun/replay.h"
#include "version.h"

namespace thicket::testrun {

namespace {

constexpr char kUsage[] =
    "Usage: thicket-test [OPTIONS] GAMEFILE [WALKTHROUGH...]\n"
    "       thicket-test --help | --version\n"
    "\n"
    "Plays each WALKTHROUGH (a file of lines to type) through GAMEFILE and\n"
    "compares all that thicket would print with WALKTHROUGH's transcript: the\n"
    "file of the same name ending in .transcript instead of .walkthrough. Prints\n"
    "PASS or FAIL and the name; for a failure, the first typed line whose answer\n"
    "differs and a diff of that turn.\n"
    "\n"
    "Options:\n"
    "  --bless           write the transcripts instead of comparing\n"
    "  --coverage        after the replays, list every action none of them ran\n"
    "  --hits            with --coverage or exploration, how often each action ran\n"
    "  --explore RUNS    play RUNS random playthroughs\n"
    "  --steps N         lines in each random playthrough (default 200)\n"
    "  --seed S          seed of the random playthroughs (default 1)\n"
    "  --explore-all     search every state the game can reach\n"
    "  --max-states N    states searched at most (default 100000)\n"
    "  --max-lines N     lines tried at most in all (default 10000000)\n"
    "  --max-memory SIZE bytes of the search held at most, as 512M or 2G\n"
    "                    (default 1G)\n"
    "  --jobs N          threads that explore at once (default: the cores\n"
    "                    available); the report is the same whatever N\n"
    "  --out DIR         where exploration writes walkthroughs (default .)\n"
    "  --goal TEXT       with exploration, an ending whose e: text or path holds TEXT\n"
    "                    wins; repeatable\n"
    "\n"
    "Exit status:\n"
    "  0  every walkthrough passed, and exploration found no problem\n"
    "  1  a walkthrough failed or ran into a runaway bound, or exploration found\n"
    "     a runaway, a soft-lock, a goal never reached, no ending at all, or an\n"
    "     ending found before and missing now\n"
    "  2  the game could not be loaded, a file could not be read or written,\n"
    "     or the arguments were wrong; the reason is on standard error\n"
    "\n"
    "Manual: man 1 thicket-test. Testing games: the chapter \"Testing a game\" of\n"
    "/usr/share/doc/thicket/game-format.md.\n";

constexpr char kVersion[] = "thicket-test " THICKET_VERSION "\n";

constexpr char kWalkthroughSuffix[] = ".walkthrough";
constexpr char kTranscriptSuffix[] = ".transcript";

// Walkthroughs and transcripts are held whole, as game files are, and bounded
// alike: a device or a pipe that never ends is refused once past the bound,
// and no transcript is written that could not be read back.
constexpr char kTooLong[] = "longer than 64 MiB";
static_assert(kMaxReplayBytes == std::size_t{64} << 20, "kTooLong names the bound");

// Why a file could not be written, from replaceFile's error.
std::string writeProblem(int error) {
  return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}

// Why a file could not be read, from readWholeFile's or readRegularFile's
// error.
std::string readProblem(int error) { return error == EFBIG ? kTooLong : writeProblem(error); }

// Writes all of text to fd; false with errno set when a write fails.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Writes text to path through a new file in the same folder, renamed over the
// old one once it is whole on disk, so that a failed write (a full disk, a
// file size limit) leaves the old file as it was and no new file behind. A
// symbolic link is followed, and the file it names replaced with its mode
// kept; a device or a FIFO is written in place, a FIFO only if it has a
// reader, unless regularOnly refuses them (kNotRegularFile). On failure
// returns false with the errno in *error.
bool replaceFile(const std::string& path, const std::string& text, bool regularOnly,
                 int* error) {
  std::string target = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode) && regularOnly) {
    *error = kNotRegularFile;
    return false;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    // Not blocking in open: a FIFO that nobody reads is refused (ENXIO).
    const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      *error = errno;
      if (fd >= 0) close(fd);
      return false;
    }
    *error = writeAll(fd, text) ? 0 : errno;
    if (close(fd) != 0 && *error == 0) *error = errno;
    return *error == 0;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // A name of the new file's own, kept short enough for any folder.
  const std::string base = target.substr(folder.size()).substr(0, 200);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = folder + "." + base + "." + std::to_string(getpid()) + "-" +
                std::to_string(attempt) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = errno;
    return false;
  }
  const bool done = (!exists || fchmod(fd, old.st_mode & 07777) == 0) && writeAll(fd, text) &&
                    fsync(fd) == 0;
  *error = done ? 0 : errno;
  if (close(fd) != 0 && *error == 0) *error = errno;
  if (*error == 0 && rename(temporary.c_str(), target.c_str()) != 0) *error = errno;
  if (*error == 0) return true;
  unlink(temporary.c_str());
  return false;
}

// Files that no write may replace, by device and inode, with what each is:
// a transcript or a walkthrough written through a symbolic link (or a hard
// link) could otherwise name the game file or a walkthrough being played.
class KeptFiles {
 public:
  void keep(const std::string& path, const char* what) {
    struct stat file {};
    if (stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
      kept_.emplace(std::make_pair(file.st_dev, file.st_ino), what);
    }
  }

  // What the file at path is, or nullptr when it may be written.
  const char* find(const std::string& path) const {
    struct stat file {};
    if (kept_.empty() || stat(path.c_str(), &file) != 0) return nullptr;
    const auto it = kept_.find(std::make_pair(file.st_dev, file.st_ino));
    return it == kept_.end() ? nullptr : it->second;
  }

 private:
  std::map<std::pair<dev_t, ino_t>, const char*> kept_;
};

// NAME.walkthrough gives NAME.transcript; any other name gets the suffix added.
std::string transcriptPath(const std::string& walkthrough) {
  const std::string suffix = kWalkthroughSuffix;
  if (walkthrough.size() > suffix.size() &&
      walkthrough.compare(walkthrough.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return walkthrough.substr(0, walkthrough.size() - suffix.size()) + kTranscriptSuffix;
  }
  return walkthrough + kTranscriptSuffix;
}

// Threads that exploration runs at most.
constexpr std::uint64_t kMaxJobs = 256;

// The cores this process may run on, as nproc counts them.
unsigned availableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// A count given to an option: decimal digits only, at most 18 of them.
bool parseCount(const std::string& text, std::uint64_t* count) {
  if (text.empty() || text.size() > 18) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *count = value;
  return true;
}

// A size given to an option: a count, or a count and K, M or G for KiB, MiB
// or GiB.
bool parseSize(std::string text, std::uint64_t* size) {
  int shift = 0;
  if (!text.empty()) {
    const std::string units = "KMG";
    const std::size_t unit = units.find(text.back());
    if (unit != std::string::npos) {
      shift = 10 * static_cast<int>(unit + 1);
      text.pop_back();
    }
  }
  std::uint64_t count = 0;
  if (!parseCount(text, &count) || count > (UINT64_MAX >> shift)) return false;
  *size = count << shift;
  return true;
}

// Makes the folder at path and the folders above it that are missing, as
// mkdir -p does. False with the errno in *error when one cannot be made, or
// when something there is no folder (ENOTDIR).
bool makeFolders(const std::string& path, int* error) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        *error = ENOTDIR;
        return false;
      }
    } else if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = errno;
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

// The walkthroughs of endings and wins that an earlier exploration of game
// left in outDir, by name. Each is read only if it is a regular file, so
// that a FIFO or a device there neither waits nor is read; one that cannot
// be read is left out and told to cannotRead with the reason.
template <typename CannotRead>
std::vector<WalkthroughFile> earlierEndings(const std::string& game, const std::string& outDir,
                                            CannotRead cannotRead) {
  const std::string stem = walkthroughStem(game, outDir);
  std::vector<std::string> names;
  if (DIR* dir = opendir(outDir.empty() ? "." : outDir.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (isEndingWalkthrough(stem, entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::vector<WalkthroughFile> files;
  for (const std::string& name : names) {
    WalkthroughFile file{(outDir.empty() ? "" : outDir + "/") + name, ""};
    int error = 0;
    if (readRegularFile(file.path, kMaxReplayBytes, &file.lines, &error)) {
      files.push_back(file);
    } else {
      cannotRead(file.path, readProblem(error));
    }
  }
  return files;
}

// Passes what runs to another observer (or none), and keeps the lines of a
// replay on which a bound stopped something: a runaway that a transcript
// blessed on the same game would agree with, and so hide.
class RunawayWatch : public ChainedObserver {
 public:
  RunawayWatch(PlayObserver* inner, const Playthrough& played)
      : ChainedObserver(inner), played_(played) {}

  void boundReached(Bound bound) override {
    ChainedObserver::boundReached(bound);
    const std::size_t line = played_.typed.size();
    if (runaways_.empty() || runaways_.back().line != line) runaways_.push_back({line, bound});
  }

  // "runaway: " lines, one for each line of walkthrough where a bound was
  // reached, naming the first bound; at most kMaxListed, then their count.
  std::string report(const std::string& walkthrough) const {
    std::string text;
    for (std::size_t i = 0; i < runaways_.size(); ++i) {
      if (i == kMaxListed) {
        text += "runaway: " + std::to_string(runaways_.size() - kMaxListed) + " more in " +
                escapeForDisplay(walkthrough) + "\n";
        break;
      }
      const Runaway& runaway = runaways_[i];
      text += "runaway: " + boundName(runaway.bound);
      if (runaway.line == 0) {
        text += " at the start of " + escapeForDisplay(walkthrough) + "\n";
      } else {
        const TypedLine& typed = played_.typed[runaway.line - 1];
        text += " at \"" + shortText(typed.text) + "\", " + escapeForDisplay(walkthrough) +
                " line " + std::to_string(typed.number) + "\n";
      }
    }
    return text;
  }
  bool any() const { return !runaways_.empty(); }

 private:
  struct Runaway {
    std::size_t line;  // lines typed when it happened: 0 before the first
    Bound bound;
  };
  const Playthrough& played_;
  std::vector<Runaway> runaways_;
};

struct Arguments {
  bool bless = false;
  bool coverage = false;
  ExploreOptions explore;
  std::string game;
  std::vector<std::string> walkthroughs;
};

// Reads the arguments; on a mistake returns false with the reason in *err.
bool parseArguments(int argc, const char* const* argv, Arguments* args, std::string* err) {
  bool onlyFiles = false;
  args->explore.jobs = std::min<unsigned>(availableCores(), kMaxJobs);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!args->game.empty()) {
        args->walkthroughs.push_back(arg);
      } else if (arg.empty()) {
        *err = "the game file's name is empty";
        return false;
      } else {
        args->game = arg;
      }
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--bless") {
      args->bless = true;
    } else if (arg == "--coverage") {
      args->coverage = true;
    } else if (arg == "--hits") {
      args->explore.hits = true;
    } else if (arg == "--explore-all") {
      args->explore.all = true;
    } else if (arg == "--explore" || arg == "--steps" || arg == "--seed" ||
               arg == "--max-states" || arg == "--max-lines" || arg == "--max-memory" ||
               arg == "--out" || arg == "--goal" || arg == "--jobs") {
      if (i + 1 >= argc) {
        *err = arg + " needs a value";
        return false;
      }
      const std::string value = argv[++i];
      if (arg == "--out") {
        args->explore.outDir = value;
        continue;
      }
      if (arg == "--goal") {
        if (value.empty()) {
          *err = "--goal needs a text that is not empty";
          return false;
        }
        args->explore.goals.push_back(value);
        continue;
      }
      std::uint64_t count = 0;
      if (arg == "--max-memory" && !parseSize(value, &count)) {
        *err = arg + " needs a size such as 512M, not '" + escapeForDisplay(value) + "'";
        return false;
      }
      if (arg != "--max-memory" && !parseCount(value, &count)) {
        *err = arg + " needs a number, not '" + escapeForDisplay(value) + "'";
        return false;
      }
      if (arg == "--steps" && count > kMaxSteps) {
        *err = "--steps needs a number of at most " + std::to_string(kMaxSteps) + ", not '" +
               escapeForDisplay(value) + "'";
        return false;
      }
      if (arg == "--jobs" && (count == 0 || count > kMaxJobs)) {
        *err = "--jobs needs a number from 1 to " + std::to_string(kMaxJobs) + ", not '" +
               escapeForDisplay(value) + "'";
        return false;
      }
      if (arg == "--jobs") args->explore.jobs = static_cast<unsigned>(count);
      if (arg == "--explore") args->explore.runs = count;
      if (arg == "--steps") args->explore.steps = count;
      if (arg == "--seed") args->explore.seed = count;
      if (arg == "--max-states") args->explore.maxStates = count;
      if (arg == "--max-lines") args->explore.maxLines = count;
      if (arg == "--max-memory") args->explore.maxMemory = count;
    } else {
      *err = "unknown option '" + escapeForDisplay(arg) + "'";
      return false;
    }
  }
  if (args->game.empty()) {
    *err = "no game file given";
    return false;
  }
  // An option that would change nothing is a mistake in the command line.
  const bool exploring = args->explore.runs > 0 || args->explore.all;
  if (!args->explore.goals.empty() && !exploring) {
    *err = "--goal needs --explore or --explore-all";
    return false;
  }
  if (args->explore.hits && !exploring && !args->coverage) {
    *err = "--hits needs --coverage, --explore or --explore-all";
    return false;
  }
  return true;
}

}  // namespace

int runThicketTest(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Output is flushed as it is written, so that a failed write is known with
  // its reason; nothing more is written after one.
  int writeError = 0;
  const auto print = [&](const std::string& text) {
    if (writeError != 0) return;
    errno = 0;
    out << text << std::flush;
    if (!out) writeError = errno != 0 ? errno : EIO;
  };
  const auto reportWriteError = [&] {
    err << "thicket-test: write error: " << std::strerror(writeError) << "\n";
    return 2;
  };
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "--version")) {
    print(std::string(argv[1]) == "--help" ? kUsage : kVersion);
    return writeError != 0 ? reportWriteError() : 0;
  }
  Arguments args;
  std::string problem;
  if (!parseArguments(argc, argv, &args, &problem)) {
    err << "thicket-test: " << problem << "\n" << "Try 'thicket-test --help'.\n";
    return 2;
  }

  Game game;
  std::string message;
  if (!game.load(args.game, &message, Game::Text::kKeep)) {
    err << "thicket-test: " << escapeForDisplay(args.game) << ": " << message << "\n";
    return 2;
  }
  const Json::Value& document = game.json();

  int status = 0;
  const auto fail = [&](int level) { status = std::max(status, level); };
  const auto cannot = [&](const char* what, const std::string& path, const std::string& why) {
    err << "thicket-test: cannot " << what << " " << escapeForDisplay(path) << ": " << why << "\n";
    fail(2);
  };
  KeptFiles kept;
  kept.keep(args.game, "the game file");
  KeptFiles keptFromBless = kept;
  if (args.bless) {
    for (const std::string& walkthrough : args.walkthroughs) {
      keptFromBless.keep(walkthrough, "a walkthrough");
    }
  }
  Coverage coverage(document, game.synonyms());
  OutputChecks outputChecks(document);
  for (const std::string& walkthrough : args.walkthroughs) {
    std::string input;
    int error = 0;
    if (!readWholeFile(walkthrough, kMaxReplayBytes, &input, &error)) {
      cannot("read", walkthrough, readProblem(error));
      continue;
    }
    const std::string transcript = transcriptPath(walkthrough);
    std::string expected;
    if (!args.bless && !readWholeFile(transcript, kMaxReplayBytes, &expected, &error)) {
      cannot("read", transcript, readProblem(error));
      continue;
    }
    Playthrough played;
    RunawayWatch runaways(args.coverage ? &coverage : nullptr, played);
    OutputWatch watch(outputChecks, &runaways, [&] {
      return escapeForDisplay(walkthrough) +
             (played.typed.empty() ? std::string(" at the start")
                                   : " line " + std::to_string(played.typed.back().number));
    });
    playInputInto(game, input, &watch, kMaxReplayBytes, &played);
    if (runaways.any()) fail(1);
    if (args.bless) {
      if (played.cut) {
        cannot("write", transcript, kTooLong);
      } else if (const char* what = keptFromBless.find(transcript)) {
        cannot("write", transcript, std::string("it is ") + what);
      } else if (!replaceFile(transcript, played.output, false, &error)) {
        cannot("write", transcript, std::strerror(error));
      } else {
        print("WROTE " + escapeForDisplay(transcript) + "\n");
      }
      print(runaways.report(walkthrough));
      continue;
    }
    const std::string difference = describeDifference(expected, played, transcript);
    if (difference.empty()) {
      print("PASS " + escapeForDisplay(walkthrough) + "\n");
    } else {
      print("FAIL " + escapeForDisplay(walkthrough) + "\n" + difference);
      fail(1);
    }
    print(runaways.report(walkthrough));
  }
  print(outputChecks.report(args.game, game.text()));
  if (args.coverage) print(coverage.report(args.game, game.text(), args.explore.hits));

  if (args.explore.runs > 0 || args.explore.all) {
    // The folder for the walkthroughs is made before the search, so that a
    // search is never run for files that cannot be written.
    int error = 0;
    if (!args.explore.outDir.empty() && !makeFolders(args.explore.outDir, &error)) {
      cannot("make the folder", args.explore.outDir, std::strerror(error));
      if (writeError != 0) fail(reportWriteError());
      return status;
    }
    args.explore.before =
        earlierEndings(args.game, args.explore.outDir, [&](const std::string& path,
                                                           const std::string& why) {
          cannot("read", path, why);
        });
    const ExploreReport report = explore(game, args.game, args.explore);
    print(report.text);
    for (const WalkthroughFile& file : report.files) {
      int error = 0;
      if (const char* what = kept.find(file.path)) {
        cannot("write", file.path, std::string("it is ") + what);
      } else if (!replaceFile(file.path, file.lines, true, &error)) {
        cannot("write", file.path, writeProblem(error));
      }
    }
    if (report.problems) fail(1);
  }
  if (writeError != 0) fail(reportWriteError());
  return status;
}

}  // namespace thicket::testrun
