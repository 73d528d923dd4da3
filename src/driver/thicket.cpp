#include "driver/thicket.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "actions/play_game.h"
#include "actions/session.h"
#include "console/console.h"
#include "driver/resume.h"
#include "driver/vocabulary.h"
#include "game/game_file.h"
#include "version.h"

namespace {

constexpr char kUsage[] =
    "Usage: thicket [GAMEFILE]\n"
    "       thicket --resume FILE [GAMEFILE]\n"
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
    "\n"
    "Exit status:\n"
    "  0  the game was played to its end\n"
    "  1  the game file could not be loaded; the message is shown on standard\n"
    "     error and thicket waits for Enter before it exits; or standard output\n"
    "     or the resume FILE could not be written, or FILE could not be read or\n"
    "     holds a line longer than 1023 bytes, which is said on standard error\n"
    "\n"
    "Options come before GAMEFILE. A game file named like an option is played\n"
    "as ./--help, ./--version or ./--resume.\n"
    "\n"
    "Manual: man 6 thicket. Writing games: /usr/share/doc/thicket/game-format.md,\n"
    "with example games in /usr/share/doc/thicket/examples.\n";

constexpr char kVersion[] = "thicket " THICKET_VERSION "\n";

}  // namespace

int runThicket(int argc, const char* const* argv, std::istream& in,
               std::ostream& out, std::ostream& err, const Terminal& terminal) {
  // Only these exact words are options, and only before the game file: any
  // other name is a game file's path, and ./--help reaches a file so named.
  Console console(in, out, err);
  int gameArgument = 1;
  const char* resumePath = nullptr;
  if (argc >= 2) {
    const std::string first = argv[1];
    if (first == "--help" || first == "--version") {
      console.write(first == "--help" ? kUsage : kVersion);
      return console.outputFailed() ? console.reportOutputFailure() : 0;
    }
    if (first == "--resume") {
      if (argc < 3) {
        err << "thicket: --resume needs a FILE: thicket --resume FILE [GAMEFILE]\n";
        err.flush();
        return 1;
      }
      resumePath = argv[2];
      gameArgument = 3;
    }
  }
  std::string replayed;
  bool endsOpen = false;
  std::string message;
  if (resumePath != nullptr && !readResumeFile(resumePath, &replayed, &endsOpen, &message)) {
    err << "thicket: " << message << '\n';
    err.flush();
    return 1;
  }
  const std::string path = argc > gameArgument ? argv[gameArgument] : kDefaultGamePath;
  Json::Value document;
  SynonymTable synonyms;
  if (!loadGame(path, &document, synonyms, &message)) {
    return console.reportErrorAndWait(message);
  }
  if (terminal.editor != nullptr) terminal.editor->setVocabulary(gameVocabulary(document, synonyms));
  if (resumePath == nullptr) {
    Session session(in, out, err);
    session.console.setWrapWidth(terminal.wrapWidth);
    session.console.setLineSource(terminal.editor);
    session.synonyms.swap(synonyms);
    playGame(session, document);
    // Output that could not be written is reported the way Unix tools do.
    if (session.console.outputFailed()) return session.console.reportOutputFailure();
    return 0;
  }

  // Resumed play: the lines of the file come first, their output unseen;
  // then the player's, each appended to the file as it is read.
  const int fd = open(resumePath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    err << "thicket: Error writing resume file " << resumePath << ": " << std::strerror(errno)
        << ".\n";
    err.flush();
    return 1;
  }
  ReplayInput replayInput(replayed, in.rdbuf());
  MutableOutput output(out.rdbuf());
  std::istream resumedIn(&replayInput);
  std::ostream resumedOut(&output);
  Session session(resumedIn, resumedOut, err);
  session.console.setWrapWidth(terminal.wrapWidth);
  session.synonyms.swap(synonyms);
  // The editor takes over once the replayed lines are read.
  ResumeRecorder recorder(replayInput, output, fd, endsOpen,
                          [&session, &terminal] { session.console.setLineSource(terminal.editor); });
  session.console.setLineObserver(&recorder);
  playGame(session, document);
  session.console.setLineObserver(nullptr);
  close(fd);
  if (session.console.outputFailed()) return session.console.reportOutputFailure();
  if (recorder.writeError() != 0) {
    err << "thicket: Error writing resume file " << resumePath << ": "
        << std::strerror(recorder.writeError()) << ".\n";
    err.flush();
    return 1;
  }
  return 0;
}
