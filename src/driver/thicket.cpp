#include "driver/thicket.h"

#include <ostream>
#include <string>

#include "actions/play_game.h"
#include "actions/session.h"
#include "game/game_file.h"

#ifndef THICKET_VERSION
#error "THICKET_VERSION must be defined by the build"
#endif

namespace {

constexpr char kUsage[] =
    "Usage: thicket [GAMEFILE]\n"
    "       thicket --help | --version\n"
    "\n"
    "Plays the text adventure held in GAMEFILE, a JSON game file (default:\n"
    "game.txt in the working directory). Type a command after the prompt \"-> \".\n"
    "The game ends when one of its actions ends it, or when input ends.\n"
    "\n"
    "Exit status:\n"
    "  0  the game was played to its end\n"
    "  1  the game file could not be loaded; the message is shown on standard\n"
    "     error and thicket waits for Enter before it exits; or standard output\n"
    "     could not be written, which is said on standard error\n"
    "\n"
    "A game file named --help or --version is played as ./--help or ./--version.\n"
    "\n"
    "Manual: man 6 thicket. Writing games: /usr/share/doc/thicket/game-format.md,\n"
    "with example games in /usr/share/doc/thicket/examples.\n";

constexpr char kVersion[] = "thicket " THICKET_VERSION "\n";

}  // namespace

int runThicket(int argc, const char* const* argv, std::istream& in,
               std::ostream& out, std::ostream& err) {
  // Only the first argument is looked at, and only these two exact words: any
  // other name is a game file's path, and ./--help reaches a file so named.
  Session session(in, out, err);
  if (argc >= 2) {
    const std::string first = argv[1];
    if (first == "--help" || first == "--version") {
      session.console.write(first == "--help" ? kUsage : kVersion);
      return session.console.outputFailed() ? session.console.reportOutputFailure() : 0;
    }
  }
  const std::string path = argc >= 2 ? argv[1] : kDefaultGamePath;
  Json::Value document;
  std::string message;
  if (!loadGame(path, &document, session.synonyms, &message)) {
    return session.console.reportErrorAndWait(message);
  }
  playGame(session, document);
  // Output that could not be written is reported the way Unix tools do.
  if (session.console.outputFailed()) return session.console.reportOutputFailure();
  return 0;
}
