#include "testrun/test_runner.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "game/game_file.h"
#include "testrun/coverage.h"
#include "testrun/explore.h"
#include "testrun/replay.h"
#include "version.h"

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
    "  --explore RUNS    play RUNS random playthroughs\n"
    "  --steps N         lines in each random playthrough (default 200)\n"
    "  --seed S          seed of the random playthroughs (default 1)\n"
    "  --explore-all     search every state the game can reach\n"
    "  --max-states N    states searched at most (default 100000)\n"
    "  --out DIR         where exploration writes walkthroughs (default .)\n"
    "\n"
    "Exit status:\n"
    "  0  every walkthrough passed, and exploration found no problem\n"
    "  1  a walkthrough failed, or exploration found a runaway or a soft-lock\n"
    "  2  the game could not be loaded, a file could not be read or written,\n"
    "     or the arguments were wrong; the reason is on standard error\n"
    "\n"
    "Manual: man 1 thicket-test. Testing games: the chapter \"Testing a game\" of\n"
    "/usr/share/doc/thicket/game-format.md.\n";

constexpr char kVersion[] = "thicket-test " THICKET_VERSION "\n";

constexpr char kWalkthroughSuffix[] = ".walkthrough";
constexpr char kTranscriptSuffix[] = ".transcript";

bool readFile(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  return !file.fail();
}

// NAME.walkthrough gives NAME.transcript; any other name gets the suffix added.
std::string transcriptPath(const std::string& walkthrough) {
  const std::string suffix = kWalkthroughSuffix;
  if (walkthrough.size() > suffix.size() &&
      walkthrough.compare(walkthrough.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return walkthrough.substr(0, walkthrough.size() - suffix.size()) + kTranscriptSuffix;
  }
  return walkthrough + kTranscriptSuffix;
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
    } else if (arg == "--explore-all") {
      args->explore.all = true;
    } else if (arg == "--explore" || arg == "--steps" || arg == "--seed" ||
               arg == "--max-states" || arg == "--out") {
      if (i + 1 >= argc) {
        *err = arg + " needs a value";
        return false;
      }
      const std::string value = argv[++i];
      if (arg == "--out") {
        args->explore.outDir = value;
        continue;
      }
      std::uint64_t count = 0;
      if (!parseCount(value, &count)) {
        *err = arg + " needs a number, not '" + value + "'";
        return false;
      }
      if (arg == "--explore") args->explore.runs = count;
      if (arg == "--steps") args->explore.steps = count;
      if (arg == "--seed") args->explore.seed = count;
      if (arg == "--max-states") args->explore.maxStates = count;
    } else {
      *err = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (args->game.empty()) {
    *err = "no game file given";
    return false;
  }
  return true;
}

}  // namespace

int runThicketTest(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "--version")) {
    out << (std::string(argv[1]) == "--help" ? kUsage : kVersion) << std::flush;
    return out ? 0 : 2;
  }
  Arguments args;
  std::string problem;
  if (!parseArguments(argc, argv, &args, &problem)) {
    err << "thicket-test: " << problem << "\n" << "Try 'thicket-test --help'.\n";
    return 2;
  }

  std::string text;
  Json::Value document;
  SynonymTable synonyms;
  std::string message;
  if (!readGameText(args.game, &text)) {
    message = kErrorOpening;
  } else if (!loadGameText(text, &document, synonyms, &message)) {
    text.clear();
  }
  if (!message.empty()) {
    err << "thicket-test: " << args.game << ": " << message << "\n";
    return 2;
  }

  int status = 0;
  const auto fail = [&](int level) { status = std::max(status, level); };
  Coverage coverage(document);
  for (const std::string& walkthrough : args.walkthroughs) {
    std::string input;
    if (!readFile(walkthrough, &input)) {
      err << "thicket-test: cannot read " << walkthrough << "\n";
      fail(2);
      continue;
    }
    const std::string transcript = transcriptPath(walkthrough);
    std::string expected;
    if (!args.bless && !readFile(transcript, &expected)) {
      err << "thicket-test: cannot read " << transcript << "\n";
      fail(2);
      continue;
    }
    const Playthrough played =
        playInput(document, synonyms, input, args.coverage ? &coverage : nullptr);
    if (args.bless) {
      if (!writeFile(transcript, played.output)) {
        err << "thicket-test: cannot write " << transcript << "\n";
        fail(2);
        continue;
      }
      out << "WROTE " << transcript << "\n";
      continue;
    }
    const std::string difference = describeDifference(expected, played, transcript);
    if (difference.empty()) {
      out << "PASS " << walkthrough << "\n";
    } else {
      out << "FAIL " << walkthrough << "\n" << difference;
      fail(1);
    }
  }
  if (args.coverage) out << coverage.report(args.game, text);

  if (args.explore.runs > 0 || args.explore.all) {
    const ExploreReport report = explore(document, synonyms, args.game, text, args.explore);
    out << report.text;
    for (const WalkthroughFile& file : report.files) {
      if (!writeFile(file.path, file.lines)) {
        err << "thicket-test: cannot write " << file.path << "\n";
        fail(2);
      }
    }
    if (report.problems) fail(1);
  }
  out << std::flush;
  if (!out) {
    err << "thicket-test: write error\n";
    fail(2);
  }
  return status;
}
