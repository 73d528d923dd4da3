// The engine's entry point in the page: loads a game from its text and plays
// it on the page's streams, as thicket plays a game file on the terminal.
#include <emscripten.h>

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "actions/play_game.h"
#include "actions/session.h"
#include "game/game.h"
#include "web/page_streams.h"

extern "C" {

// Plays the game whose file holds the `size` bytes at `text`; returns when the
// game has ended, with thicket's exit status. A game that cannot be loaded
// gets thicket's message on channel 2, with no wait for Enter.
EMSCRIPTEN_KEEPALIVE int thicketPlay(const char* text, std::size_t size) {
  PageLineBuffer lines;
  PageOutputBuffer output(1);
  PageOutputBuffer errors(2);
  std::istream in(&lines);
  std::ostream out(&output);
  std::ostream err(&errors);
  Game game;
  Session session(in, out, err, game.synonyms());
  std::string message;
  if (!game.loadBytes(std::string_view(text, size), &message)) {
    // The page has no Enter to wait for: the report finds input at its end.
    lines.setClosed(true);
    return session.console.reportErrorAndWait(message);
  }
  playGame(session, game.document());
  return session.console.outputFailed() ? session.console.reportOutputFailure() : 0;
}

}  // extern "C"
