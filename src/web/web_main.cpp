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
#include "console/terminal.h"
#include "game/game.h"
#include "web/page_streams.h"

using namespace thicket;
using namespace thicket::web;

namespace {

// The page's width in characters, 0 while unknown; asked before each text is
// folded, so that new text follows a resized page.
EM_JS(unsigned, thicketPageColumns, (), { return Module["thicketColumns"](); });

// Tells the page that the line it handed last was read as a command (not an
// answer to a question, nor a pause): the point an Undo goes back to.
EM_JS(void, thicketPageCommandRead, (), { Module["thicketCommandRead"](); });

class CommandMarker : public PlayObserver {
 public:
  void overlayTested(const OverlayRef&, bool) override {}
  void actionRun(const ActionRef&) override {}
  void boundReached(Bound) override {}
  void lineStarted() override { thicketPageCommandRead(); }
};

}  // namespace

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
  Session session(in, out, err, game);
  // Folded as on a terminal as wide as the page.
  session.console.setWrapWidth([] { return wrapWidthForColumns(thicketPageColumns()); });
  CommandMarker marker;
  session.observer = &marker;
  std::string message;
  if (!game.loadBytes(std::string_view(text, size), &message)) {
    // The page has no Enter to wait for: the report finds input at its end.
    lines.setClosed(true);
    return session.console.reportErrorAndWait(message);
  }
  playGame(session);
  return session.console.outputFailed() ? session.console.reportOutputFailure() : 0;
}

}  // extern "C"
