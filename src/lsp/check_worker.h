// The checks of open documents, loading their text and running checkGame,
// on a thread of their own, so that the server answers requests while a
// large game is checked.
#ifndef LSP_CHECK_WORKER_H_
#define LSP_CHECK_WORKER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "check/finding.h"
#include "game/game.h"

namespace thicket::lsp {

// The game of a document's text, loaded with the text kept; null, with the
// loading error in *error, when it does not load. A text that tooLong says
// is past the size of game files is not read.
std::shared_ptr<const Game> loadDocument(std::string_view text, bool tooLong, LoadError* error);

// One version of a document's text, to be checked.
struct CheckJob {
  std::string uri;
  // The version's number among all the changes the server has taken.
  std::uint64_t generation = 0;
  // Its game when already loaded; else its text, loaded by the check.
  std::shared_ptr<const Game> game;
  std::string text;
  bool tooLong = false;
  // The generation of the document now: a job behind it is stale and is
  // dropped before its next step. Null: never stale.
  std::shared_ptr<const std::atomic<std::uint64_t>> latest;
};

// What a check made of its job.
struct CheckResult {
  std::string uri;
  std::uint64_t generation = 0;
  bool dropped = false;  // stale before its check began: nothing below is set
  std::shared_ptr<const Game> game;  // null when the text does not load
  LoadError loadError;
  std::vector<check::Finding> findings;
};

// Loads the job's text unless its game is given, then checks the game.
CheckResult runCheck(const CheckJob& job);

// A thread that runs checks one at a time, in the order they are given.
class CheckWorker {
 public:
  // Does one job: runCheck, or a test's stand-in.
  using Run = std::function<CheckResult(const CheckJob&)>;

  // Starts the thread. ready is called on it each time a result is kept;
  // run does each job (tests give their own).
  explicit CheckWorker(std::function<void()> ready, Run run = runCheck);
  // Lets the job under way end (checkGame cannot be stopped inside), drops
  // the jobs that wait and joins the thread.
  ~CheckWorker();
  CheckWorker(const CheckWorker&) = delete;
  CheckWorker& operator=(const CheckWorker&) = delete;

  // Queues jobs, to run in their order.
  void submit(std::vector<CheckJob> jobs);
  // The results kept since the last call, in the order of their jobs.
  std::vector<CheckResult> takeResults();
  // True when no job waits or runs and no result waits to be taken.
  bool idle() const;

 private:
  void work();

  const std::function<void()> ready_;
  const Run run_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<CheckJob> jobs_;
  std::vector<CheckResult> results_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last, started once the rest is made
};

}  // namespace thicket::lsp

#endif  // LSP_CHECK_WORKER_H_
