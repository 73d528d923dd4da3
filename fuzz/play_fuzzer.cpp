// Fuzz target: one input holds a game file and the player's lines, split at
// the first line that is exactly "%%" (without it, all is game file and no
// line is typed). The game is loaded and played on string streams until the
// input ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <json/value.h>

#include "actions/play_game.h"
#include "actions/session.h"
#include "game/game.h"

using namespace thicket;

namespace {

constexpr char kSeparator[] = "\n%%\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Looking from the line feed before the input lets a first line "%%" count.
  const std::size_t cut = ("\n" + bytes).find(kSeparator);
  const std::string game =
      cut == std::string::npos ? bytes : bytes.substr(0, cut == 0 ? 0 : cut - 1);
  const std::string lines =
      cut == std::string::npos ? std::string() : bytes.substr(cut + sizeof kSeparator - 2);

  std::istringstream in(lines);
  std::ostringstream out;
  std::ostringstream err;
  Game loaded;
  Session session(in, out, err, loaded);
  std::string message;
  if (loaded.loadBytes(game, &message)) {
    playGame(session);
    // Playing writes nothing to the error stream and leaves no command open,
    // and no line works far past its budget: once it is spent, only the
    // actions already running finish.
    if (!err.str().empty() || session.activeCommands != 0) std::abort();
    if (session.work.peak() > 2 * WorkBudget::kUnitsPerLine) std::abort();
  }
  return 0;
}
