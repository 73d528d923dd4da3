#include "check/thicket_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "check/checker.h"
#include "check/finding.h"
#include "check/text_scan.h"
#include "console/escape.h"
#include "game/game.h"
#include "game/game_file.h"
#include "version.h"

namespace thicket::check {

const char kThicketCheckVersion[] = THICKET_VERSION;

namespace {

const char kUsage[] =
    "Usage: thicket-check [OPTION]... [GAMEFILE]...\n"
    "  or:  thicket-check --map VARIABLE [GAMEFILE]\n"
    "Checks thicket game files for mistakes that would otherwise show only in play.\n"
    "With no GAMEFILE, checks game.txt, the file that thicket plays by default.\n"
    "\n"
    "Each finding is one line on standard output:\n"
    "  GAMEFILE:LINE:COLUMN: warning: MESSAGE [CODE]\n"
    "with \"error\" for a file that thicket cannot load (its message exactly as\n"
    "thicket shows it) and \"note\" for what is merely unusual.\n"
    "\n"
    "Options:\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --map VARIABLE  write the states of VARIABLE and the moves between them\n"
    "                  as a Graphviz DOT graph instead of checking\n"
    "  --              take every later argument as a file, even one starting with -\n"
    "\n"
    "Exit status: 0 when there is no warning and no error, 1 when a file cannot be\n"
    "loaded or the arguments are wrong, 2 when there are warnings but no error.\n"
    "Notes do not change the exit status.\n"
    "\n"
    "Manual: man 1 thicket-check. Every finding and its code is explained in\n"
    "/usr/share/doc/thicket/thicket-check.md.\n";

// The place of a syntax error after the file's name, as ":LINE:COLUMN".
std::string syntaxErrorPlace(const LoadError& error) {
  if (error.line == 0) return "";
  return ":" + std::to_string(error.line) + ":" + std::to_string(error.column);
}

// Writes text to out; false once out has failed, with the reason (an errno
// value) in *error. A failed stream is not written again.
bool writeOut(std::ostream& out, const std::string& text, int* error) {
  if (*error != 0) return false;
  errno = 0;
  out << text;
  if (out) return true;
  *error = errno != 0 ? errno : EIO;
  return false;
}

bool flushOut(std::ostream& out, int* error) {
  if (*error != 0) return false;
  errno = 0;
  out.flush();
  if (out) return true;
  *error = errno != 0 ? errno : EIO;
  return false;
}

// The status of a run whose output could not be written.
int reportWriteError(int error, std::ostream& err) {
  err << "thicket-check: write error: " << std::strerror(error) << "\n";
  return 1;
}

}  // namespace

int checkFile(const std::string& path, std::ostream& out) {
  int error = 0;
  return checkFile(path, out, &error);
}

int checkFile(const std::string& path, std::ostream& out, int* writeError) {
  // The file is read once: a pipe or a FIFO gives its bytes only once, and
  // the findings are placed in the very text that was loaded.
  Game game;
  LoadError error;
  if (!game.load(path, &error, Game::Text::kKeep)) {
    writeOut(out,
             formatFinding(path + syntaxErrorPlace(error), nullptr,
                           loadErrorFinding(error.message)),
             writeError);
    return 1;
  }
  // The document keeps the offsets of its values; the text gives them lines
  // and columns, and the keys as they were written.
  const LineIndex lines(game.text());
  int status = 0;
  for (const Finding& finding : checkGame(game)) {
    if (finding.severity == Severity::kWarning) status = 2;
    if (!writeOut(out, formatFinding(path, &lines, finding), writeError)) break;
  }
  return status;
}

namespace {

// Writes the map of variable in the game at path to out; load errors and an
// unknown variable go to err, with status 1.
int mapFile(const std::string& path, const std::string& variable, std::ostream& out,
            std::ostream& err) {
  Game game;
  std::string message;
  if (!game.load(path, &message, Game::Text::kKeep)) {
    err << "thicket-check: " << escapeForDisplay(path) << ": "
        << loadErrorFinding(message).message << "\n";
    return 1;
  }
  std::string dot;
  if (!stateMap(game, variable, &dot)) {
    err << "thicket-check: " << escapeForDisplay(path)
        << ": no s: directive and no condition names the variable "
        << quoteText(variable) << "\n";
    return 1;
  }
  int error = 0;
  if (!writeOut(out, dot, &error) || !flushOut(out, &error)) return reportWriteError(error, err);
  return 0;
}

}  // namespace

int runThicketCheck(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files;
  bool options = true;
  bool mapping = false;
  std::string variable;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--map") {
      if (i + 1 == argc) {
        err << "thicket-check: --map needs a VARIABLE\n"
            << "Try 'thicket-check --help' for more information.\n";
        return 1;
      }
      mapping = true;
      variable = argv[++i];
    } else if (options && (arg == "--help" || arg == "--version")) {
      const std::string text = arg == "--help"
                                   ? std::string(kUsage)
                                   : std::string("thicket-check ") + kThicketCheckVersion + "\n";
      int error = 0;
      if (!writeOut(out, text, &error) || !flushOut(out, &error)) {
        return reportWriteError(error, err);
      }
      return 0;
    } else if (options && !arg.empty() && arg[0] == '-') {
      err << "thicket-check: unknown option " << escapeForDisplay(arg) << "\n"
          << "Try 'thicket-check --help' for more information.\n";
      return 1;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) files.push_back(kDefaultGamePath);
  if (mapping) {
    if (files.size() > 1) {
      err << "thicket-check: --map takes one GAMEFILE\n"
          << "Try 'thicket-check --help' for more information.\n";
      return 1;
    }
    return mapFile(files[0], variable, out, err);
  }
  int status = 0;
  int error = 0;
  for (const std::string& path : files) {
    const int fileStatus = checkFile(path, out, &error);
    // No later finding could be shown.
    if (error != 0) break;
    if (fileStatus == 1 || status == 1) {
      status = 1;
    } else if (fileStatus == 2) {
      status = 2;
    }
  }
  if (!flushOut(out, &error)) return reportWriteError(error, err);
  return status;
}

}  // namespace thicket::check
