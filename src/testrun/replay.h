// Replaying walkthroughs: a game played in-process on the bytes of a
// walkthrough, and the turn-by-turn comparison of what it printed with a
// recorded transcript.
#ifndef TESTRUN_REPLAY_H_
#define TESTRUN_REPLAY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/game_file.h"

namespace thicket {
class PlayObserver;
}  // namespace thicket

namespace thicket::testrun {

// Bytes of a walkthrough, a transcript or a play's output held at most: as
// many as of a game file.
constexpr std::size_t kMaxReplayBytes = kMaxGameFileBytes;

// A line that the game read at its prompt.
struct TypedLine {
  std::size_t number;  // line number in the walkthrough, from 1
  std::string text;    // as the game read it
};

// What one play wrote and read.
struct Playthrough {
  std::string output;            // all that the game wrote on standard output
  std::vector<TypedLine> typed;  // each line read at a prompt, in order
  bool cut = false;              // output passed its bound: the play stopped there
  std::size_t unread = 0;        // bytes of input left unread when the play ended
};

// Plays game from its "start" to its "end" in a fresh session whose input is
// the bytes of input, exactly as thicket plays it. observer, when not null,
// is told what runs; one that reads the document's values needs a game
// loaded with Game::Text::kKeep. Once the output would pass maxBytes it is cut one byte past
// them and the play stops, as thicket stops when its output fails.
Playthrough playInput(const Game& game, const std::string& input, PlayObserver* observer = nullptr,
                      std::size_t maxBytes = kMaxReplayBytes);

// As playInput, filling *played while the play goes on, so that an observer
// may read what has been typed so far.
void playInputInto(const Game& game, const std::string& input, PlayObserver* observer,
                   std::size_t maxBytes, Playthrough* played);

// Cuts output into turns at each prompt the game wrote before reading ("\n-> "
// followed by the line feed written after the read). Turn 0 is what came
// before the first prompt; turn k (k >= 1) starts after the k-th prompt.
// Each turn but the last ends before its next prompt's "-> ".
std::vector<std::string> splitTurns(const std::string& output);

// Compares a recorded transcript with a play turn by turn. Returns "" when
// they are the same bytes; else the report of the first turn that differs:
// "line N: TEXT" naming its typed line (or the start, or the end of input),
// then a unified diff of that turn, expected against actual, with the typed
// line shown after its prompt on both sides. expectedName heads the diff.
// Control characters of every text shown are escaped (escapeForDisplay).
std::string describeDifference(const std::string& expected, const Playthrough& actual,
                               const std::string& expectedName);

}  // namespace thicket::testrun

#endif  // TESTRUN_REPLAY_H_
