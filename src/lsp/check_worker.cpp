/*
 * Runs one check job by loading its text unless a game comes with it, then calling checkGame, and
 * tests the job for staleness before each step and after the last. CheckWorker owns one thread
 * that takes jobs from a mutex-guarded deque in order and runs each through run_ with the lock
 * released. It then appends the result and calls ready_. The answering thread queues work with
 * submit, learns of results through ready_, and collects them with takeResults.
 */
#include "lsp/check_worker.h"

#include <exception>
#include <utility>

#include "check/checker.h"
#include "game/game_file.h"

namespace thicket::lsp {

std::shared_ptr<const Game> loadDocument(std::string_view text, bool tooLong, LoadError* error) {
  *error = LoadError();
  if (tooLong) {
    error->message = kErrorOpening;
    return nullptr;
  }
  auto game = std::make_shared<Game>();
  if (!game->loadBytes(text, error, Game::Text::kKeep)) return nullptr;
  return game;
}

CheckResult runCheck(const CheckJob& job) {
  CheckResult result;
  result.uri = job.uri;
  result.generation = job.generation;
  const auto stale = [&job] {
    // Example: a job of generation 7 whose latest counter reads 8 is stale; only this number is
    // read, and no other data depends on it.
    return job.latest != nullptr && job.latest->load(std::memory_order_relaxed) != job.generation;
  };
  // Checked before each step and after the last, so that what a stale job
  // made is freed here, not on the thread that answers requests.
  const auto drop = [&result] {
    CheckResult dropped;
    dropped.uri = std::move(result.uri);
    dropped.generation = result.generation;
    dropped.dropped = true;
    // Emptying result frees the game and findings on this thread, not on the thread that takes the
    // result.
    result = CheckResult();
    return dropped;
  };
  if (stale()) return drop();
  result.game = job.game != nullptr ? job.game
                                    : loadDocument(job.text, job.tooLong, &result.loadError);
  // A text that does not load still yields a result carrying its loadError, unless the job went
  // stale meanwhile.
  if (result.game == nullptr) return stale() ? drop() : std::move(result);
  if (stale()) return drop();
  try {
    const Game& game = *result.game;
    result.findings = check::checkGame(game);
  } catch (const std::exception& error) {
    // Out of memory, most likely: said where the findings would stand.
    result.game.reset();
    result.loadError = LoadError{std::string("checking the game failed: ") + error.what()};
  }
  return stale() ? drop() : std::move(result);
}

CheckWorker::CheckWorker(std::function<void()> ready, Run run)
    : ready_(std::move(ready)), run_(std::move(run)), thread_([this] { work(); }) {}

CheckWorker::~CheckWorker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // work tests stopping_ before taking a job, so the cleared queue and the flag together end the
    // loop. Only the running job finishes.
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_one();
  thread_.join();
}

void CheckWorker::submit(std::vector<CheckJob> jobs) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (CheckJob& job : jobs) jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::vector<CheckResult> CheckWorker::takeResults() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Leaves results_ empty, which idle needs before it can report true.
  return std::exchange(results_, {});
}

bool CheckWorker::idle() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // running_ covers the span in which a job has left jobs_ but its result has not yet reached
  // results_.
  return jobs_.empty() && !running_ && results_.empty();
}

void CheckWorker::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    const CheckJob job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    // Unlocked during the check, so submit, takeResults and idle do not wait for a long checkGame.
    lock.unlock();
    CheckResult result = run_(job);
    lock.lock();
    running_ = false;
    // Cleared and pushed under one lock, so idle never sees the job as neither running nor having
    // a result.
    results_.push_back(std::move(result));
    lock.unlock();
    // Called unlocked: ready_ may call takeResults or idle, which would deadlock on the
    // non-recursive mutex.
    ready_();
    lock.lock();
  }
}

}  // namespace thicket::lsp
