// The trace of a game: for each line typed, where in the game file each
// action item that ran stands, and what it printed, so that an editor or a
// page can go from a line of the transcript to the text that printed it.
#ifndef DRIVER_TRACE_H_
#define DRIVER_TRACE_H_

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

#include "actions/session.h"
#include "game/line_index.h"

namespace thicket::driver {

// Watches a session and writes its trace to file as lines that editors read
// as places: "# start", then "# line N: TYPED" before the items of each
// line typed at the prompt, and "# end"; each item that prints or acts (a
// text, a directive, an object) as "GAME:LINE:COLUMN: PRINTED", what it
// printed escaped on one line. What the game prints is taken on its way to
// out: play's output passes through output() unchanged.
class Trace : public PlayObserver, private std::streambuf {
 public:
  Trace(std::ostream& file, std::string gamePath, const std::string& text, std::ostream& out);
  ~Trace() override;

  // The stream to play into: it writes to out, and notes what each item
  // printed.
  std::ostream& output() { return output_; }
  // Writes the last item and "# end"; false when the file could not be
  // written.
  bool finish();

  void actionRun(const ActionRef& action) override;
  void overlayTested(const OverlayRef&, bool) override {}
  void boundReached(Bound) override {}
  void lineAsked() override;
  void lineStarted() override;
  void linePlayed(const std::string& line) override;

 private:
  // std::streambuf: what play writes, passed on to out_ and kept for the
  // item that printed it.
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

  // Adds the item being traced, with what it printed, to those held.
  void closeItem();

  std::ostream& file_;
  std::string gamePath_;
  LineIndex lines_;
  std::streambuf* out_;
  std::ostream output_;
  bool inItem_ = false;
  std::size_t itemOffset_ = 0;
  std::string printed_;
  std::string held_;       // the items traced since the last header
  std::size_t typed_ = 0;  // lines typed at the prompt so far
};

}  // namespace thicket::driver

#endif  // DRIVER_TRACE_H_
