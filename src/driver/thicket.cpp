#include "driver/thicket.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <istream>
#include <ostream>
#include <string>
#include <utility>

#include "actions/play_game.h"
#include "actions/session.h"
#include "console/console.h"
#include "console/escape.h"
#include "driver/resume.h"
#include "driver/trace.h"
#include "driver/vocabulary.h"
#include "game/game.h"
#include "game/game_file.h"
#include "version.h"

namespace thicket::driver {

namespace {

constexpr char kUsage[] =
    "Usage: thicket [--trace TRACE] [GAMEFILE]\n"
    "       thicket [--trace TRACE] --resume FILE [GAMEFILE]\n"
    "       thicket --help | --version\n"
    "\n"
    "Plays the text adventure held in GAMEFILE, a JSON game file (default:\n"
    "game.txt in the working directory). Type a command after the prompt \"-> \".\n"
    "The game ends when one of its actions ends it, or when input ends.\n"
    "\n"
    "  --resume FILE  keep the game in FILE: every line the game reads is added\n"
    "                 to FILE at once. When FILE holds lines, they are played\n"
    "                 first without showing what they print, the answer to the\n"
    "                 last of them is shown, and the game goes on from there.\n"
    "                 FILE is a walkthrough: thicket GAMEFILE < FILE plays it.\n"
    "                 FILE must be a regular file of at most 64 MiB, with lines\n"
    "                 of at most 1023 bytes; not the game file, nor standard\n"
    "                 input or output, nor in use by another thicket.\n"
    "  --trace TRACE  write to TRACE, for each line typed, the place in GAMEFILE\n"
    "                 (GAMEFILE:LINE:COLUMN) of each action item that ran, with\n"
    "                 what it printed; what thicket prints does not change.\n"
    "\n"
    "Exit status:\n"
    "  0  the game was played to its end\n"
    "  1  the game file could not be loaded; the message is shown on standard\n"
    "     error and thicket waits for Enter before it exits; or standard output\n"
    "     could not be written; or the resume FILE was refused, could not be\n"
    "     read or written (thicket then stops at once), or holds a game that\n"
    "     has already ended (its closing text is shown); the reason is said on\n"
    "     standard error\n"
    "\n"
    "Options come before GAMEFILE. A game file named like an option is played\n"
    "as ./--help, ./--version or ./--resume.\n"
    "\n"
    "Manual: man 6 thicket. Writing games: /usr/share/doc/thicket/game-format.md,\n"
    "with example games in /usr/share/doc/thicket/examples.\n";

constexpr char kVersion[] = "thicket " THICKET_VERSION "\n";

// Opens the trace file at tracePath for writing anew, refusing the game file
// itself and anything but a regular file (a FIFO would wait for a reader).
bool openTrace(const char* tracePath, const std::string& gamePath, std::ofstream* file,
               std::ostream& err) {
  const auto refuse = [&](const std::string& why) {
    err << "thicket: cannot write the trace " << escapeForDisplay(tracePath) << ": " << why
        << "\n";
    err.flush();
    return false;
  };
  struct stat trace {};
  struct stat game {};
  if (stat(tracePath, &trace) == 0) {
    if (!S_ISREG(trace.st_mode)) return refuse("not a regular file");
    if (stat(gamePath.c_str(), &game) == 0 && game.st_dev == trace.st_dev &&
        game.st_ino == trace.st_ino) {
      return refuse("it is the game file");
    }
  }
  file->open(tracePath, std::ios::binary | std::ios::trunc);
  if (!*file) return refuse(std::strerror(errno));
  return true;
}

// A line source that notes whether a line was ever asked of it.
class AskedSource : public LineSource {
 public:
  explicit AskedSource(LineSource* source) : source_(source) {}

  bool readLine(const char* prompt, bool remember, std::string* line) override {
    asked_ = true;
    return source_->readLine(prompt, remember, line);
  }

  bool asked() const { return asked_; }

 private:
  LineSource* source_;
  bool asked_ = false;
};

// The game kept in the resume file at resumePath: the lines of the file come
// first, their output unseen but for the answer to the last; then the
// player's, each appended to the file as it is read. The game file was
// loaded from gamePath.
int playResumed(const char* resumePath, const std::string& gamePath, const Game& game,
                std::istream& in, std::ostream& out, std::ostream& err,
                const Terminal& terminal, Trace* trace) {
  const auto refuse = [&err](const std::string& message) {
    err << "thicket: " << message << '\n';
    err.flush();
    return 1;
  };
  ResumeFile file;
  std::string replayed;
  bool endsOpen = false;
  std::string message;
  if (!file.open(resumePath, gamePath, &message) ||
      !file.readLines(&replayed, &endsOpen, &message)) {
    return refuse(message);
  }
  const bool resumed = !replayed.empty();
  ReplayInput replayInput(std::move(replayed), in.rdbuf());
  HeldOutput output(out.rdbuf(), resumed);
  std::istream resumedIn(&replayInput);
  std::ostream resumedOut(&output);
  Session session(resumedIn, resumedOut, err, game);
  session.console.setWrapWidth(terminal.wrapWidth);
  session.observer = trace;
  bool appendFailed = false;
  AskedSource editor(terminal.editor);
  // The editor takes over once the replayed lines are used up. A line that
  // cannot be kept ends the game at once: play would go on into a file
  // that no longer holds it.
  ResumeRecorder recorder(
      replayInput, output, file.fd(), endsOpen,
      [&session, &terminal, &editor] {
        if (terminal.editor != nullptr) session.console.setLineSource(&editor);
      },
      [&](int error) {
        appendFailed = true;
        session.console.setLineSource(nullptr);
        refuse("Error writing resume file " + file.shownPath() + ": " + std::strerror(error) + ".");
      });
  session.console.setLineObserver(&recorder);
  playGame(session);
  session.console.setLineObserver(nullptr);
  if (appendFailed) return 1;
  // A game that ended on the file's own lines ends so on every start: its
  // closing text is shown, with the way out.
  const bool endedBefore = resumed && !replayInput.restAsked() && !editor.asked();
  if (recorder.replaying()) {
    output.release();
    session.console.write("");  // notes a failed write the one way
  }
  if (session.console.outputFailed()) return session.console.reportOutputFailure();
  if (endedBefore) {
    return refuse("The game saved in " + file.shownPath() + " has already ended; to play anew, "
                  "remove " + file.shownPath() + " or name another resume file.");
  }
  return 0;
}

}  // namespace

int runThicket(int argc, const char* const* argv, std::istream& in,
               std::ostream& out, std::ostream& err, const Terminal& terminal) {
  // Only these exact words are options, and only before the game file: any
  // other name is a game file's path, and ./--help reaches a file so named.
  Console console(in, out, err);
  int gameArgument = 1;
  const char* resumePath = nullptr;
  const char* tracePath = nullptr;
  if (argc >= 2) {
    const std::string first = argv[1];
    if (first == "--help" || first == "--version") {
      console.write(first == "--help" ? kUsage : kVersion);
      return console.outputFailed() ? console.reportOutputFailure() : 0;
    }
  }
  for (;;) {
    const std::string option = argc > gameArgument ? argv[gameArgument] : "";
    const char*& value = option == "--resume" ? resumePath : tracePath;
    if ((option != "--resume" && option != "--trace") || value != nullptr) break;
    if (argc < gameArgument + 2) {
      err << "thicket: " << option << " needs a FILE: "
          << (option == "--resume" ? "thicket --resume FILE [GAMEFILE]\n"
                                   : "thicket --trace TRACE [GAMEFILE]\n");
      err.flush();
      return 1;
    }
    value = argv[gameArgument + 1];
    gameArgument += 2;
  }
  const std::string path = argc > gameArgument ? argv[gameArgument] : kDefaultGamePath;
  Game game;
  std::string message;
  if (!game.load(path, &message)) return console.reportErrorAndWait(message);
  // Completion gathers its words from the document.
  if (terminal.editor != nullptr) {
    terminal.editor->setVocabulary(gameVocabulary(game.document(), game.synonyms()));
  }
  std::ofstream traceFile;
  std::unique_ptr<Trace> trace;
  if (tracePath != nullptr) {
    if (!openTrace(tracePath, path, &traceFile, err)) return 1;
    trace = std::make_unique<Trace>(traceFile, path, game.text(), out);
  }
  std::ostream& played = trace != nullptr ? trace->output() : out;
  const auto finished = [&](int status) {
    if (trace != nullptr && !trace->finish()) {
      err << "thicket: cannot write the trace " << escapeForDisplay(tracePath) << "\n";
      err.flush();
      return status != 0 ? status : 1;
    }
    return status;
  };
  if (resumePath != nullptr) {
    return finished(
        playResumed(resumePath, path, game, in, played, err, terminal, trace.get()));
  }
  Session session(in, played, err, game);
  session.console.setWrapWidth(terminal.wrapWidth);
  session.console.setLineSource(terminal.editor);
  session.observer = trace.get();
  playGame(session);
  // Output that could not be written is reported the way Unix tools do.
  if (session.console.outputFailed()) return finished(session.console.reportOutputFailure());
  return finished(0);
}

}  // namespace thicket::driver
