// What both kinds of exploration play a game with: lines fed to the console
// one at a time from a source, output thrown away, and a watcher of each
// play that notes coverage, output problems, the ending and the bounds hit.
#ifndef TESTRUN_EXPLORE_PLAY_H_
#define TESTRUN_EXPLORE_PLAY_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "actions/session.h"

namespace thicket::testrun {

class Coverage;
class OutputChecks;

// A value of the game that runs: an action, an element of one, an ending.
// Exploration holds the game's values through this name alone.
using GameNode = Json::Value;

// Discards all that is written.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Gives the lines that a source makes, one line at a time, so that what the
// game consumed is exactly what the source made.
class PlayLines {
 public:
  virtual ~PlayLines() = default;
  // The next line, or null at the end of input.
  virtual const std::string* nextLine() = 0;
};

// The console's input, read from a PlayLines.
class LineBuffer : public std::streambuf {
 public:
  explicit LineBuffer(PlayLines& source) : source_(source) {}

  // Forgets what is left of the current line, for a new play.
  void reset() { setg(nullptr, nullptr, nullptr); }

 protected:
  int_type underflow() override;

 private:
  PlayLines& source_;
  std::string current_;
};

// Watches one play: coverage, the ending reached and the bounds hit.
class Watcher : public PlayObserver {
 public:
  // coverage (a Coverage, or a PlayLog to tell one later) is told what runs.
  explicit Watcher(PlayObserver& coverage) : coverage_(coverage) {}

  // Starts watching a new play of session.
  void start(const Session* session);

  void actionRun(const ActionRef& ran) override;
  void overlayTested(const OverlayRef& overlay, bool active) override;
  void boundReached(Bound bound) override;
  void lineStarted() override { bounds.clear(); }
  void linePlayed(const std::string& line) override {
    lineSpent = session_->work.spent();
    if (onLinePlayed) onLinePlayed(line);
  }
  void textPrinting(const ActionRef& ran, std::string_view text,
                    const VariableTable& variables) override;
  void variableSet(std::string_view name) override {
    if (onVariableSet) onVariableSet(name);
  }

  // The last text printed was a p:'s, which waits for Enter next.
  bool pausing = false;
  // Checks each printed text, when set, saying where by where().
  OutputChecks* checks = nullptr;
  std::function<std::string()> where;
  // Told of each text in which checks found a problem they had not seen,
  // while set.
  std::function<void(const GameNode& action, std::string_view text,
                     const VariableTable& variables)>
      onNewProblem;

  // Told of each line the game loop has played, while set.
  std::function<void(const std::string&)> onLinePlayed;
  // Told of each variable an s: sets, while set.
  std::function<void(std::string_view)> onVariableSet;
  const GameNode* ending = nullptr;  // the e: that ended the game, if one did
  std::vector<Bound> bounds;         // hit since start or the last clear
  std::uint64_t lineSpent = 0;       // the work of the last line played

 private:
  // What an action item is to the watcher, found once by its number.
  enum class ItemKind : std::uint8_t { kUnseen, kOther, kEnding, kPause };
  ItemKind kindOf(const ActionRef& item);

  PlayObserver& coverage_;
  const Session* session_ = nullptr;
  std::vector<ItemKind> kinds_;  // by the tree's number of the item
};

// What the plays of one job ran, by the tree's numbers, kept to be told to
// coverage later in the order of the plays, whichever job played them.
class PlayLog : public PlayObserver {
 public:
  explicit PlayLog(const CommandTree& tree) : tree_(tree) {}

  void actionRun(const ActionRef& action) override { entries_.push_back(action.index() << 2); }
  void overlayTested(const OverlayRef& overlay, bool active) override {
    entries_.push_back(overlay.index() << 2 | (active ? kActive : kInactive));
  }
  // The same, times times.
  void overlayTested(const OverlayRef& overlay, bool active, std::uint32_t times) {
    entries_.push_back(overlay.index() << 2 | kRepeated);
    entries_.push_back(times << 1 | (active ? 1 : 0));
  }
  void boundReached(Bound) override {}

  // Where the next entry goes: a play's entries lie between two of these.
  std::size_t size() const { return entries_.size(); }
  // Tells coverage what the entries from begin to end ran.
  void tell(std::size_t begin, std::size_t end, Coverage& coverage) const;
  void clear() { entries_.clear(); }

 private:
  static constexpr std::uint32_t kActive = 1;
  static constexpr std::uint32_t kInactive = 2;
  static constexpr std::uint32_t kRepeated = 3;  // the next entry: how often, and the result
  const CommandTree& tree_;
  std::vector<std::uint32_t> entries_;  // a number, shifted, and what it is
};

// Calls work(job, item) for each item from 0 to count - 1 on jobs threads
// (this one among them). Each job takes the items in increasing order.
void forEachOnJobs(unsigned jobs, std::size_t count,
                   const std::function<void(unsigned job, std::size_t item)>& work);

}  // namespace thicket::testrun

#endif  // TESTRUN_EXPLORE_PLAY_H_
