/*
 * Tests runCheck against a table of jobs: a game that loads, a game given already, text that does
 * not parse, text flagged too long, and stale jobs with and without their game. A second test runs
 * three jobs through a real CheckWorker. It checks that results come back in job order, and that
 * idle stays false until they are taken.
 */
#include "lsp/check_worker.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_file.h"

namespace thicket::lsp {

namespace {

// A small game whose check yields exactly the two finding codes the loading cases expect.
constexpr char kGame[] = R"({"synonyms": [], "start": "s:door =shut", "game": {"look": "Dark."}})";

struct CheckCase {
  const char* name;
  const char* text;
  bool tooLong;
  bool loadFirst;  // the job carries its game, loaded already
  bool stale;      // the document changed since
  // The expected value of result.dropped.
  bool dropped;
  const char* loadError;  // its start; null when the text loads
  std::vector<std::string> codes;
};

// PastTheSizeOfGameFiles passes empty text, so its error can come only from the tooLong flag.
const CheckCase kCheckCases[] = {
    {"Loads", kGame, false, false, false, false, nullptr, {"stray-blank", "unread-variable"}},
    {"GameGiven", kGame, false, true, false, false, nullptr, {"stray-blank", "unread-variable"}},
    {"DoesNotLoad", "{", false, false, false, false, kSyntaxErrorPrefix, {}},
    {"PastTheSizeOfGameFiles", "", true, false, false, false, kErrorOpening, {}},
    {"Stale", kGame, false, false, true, true, nullptr, {}},
    {"StaleWithItsGame", kGame, false, true, true, true, nullptr, {}},
};

class CheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, LoadsAndChecks) {
  const CheckCase& test = GetParam();
  CheckJob job;
  job.uri = "file:///game.json";
  job.generation = 7;
  job.tooLong = test.tooLong;
  if (test.loadFirst) {
    LoadError error;
    // Loaded with tooLong false whatever the case says, so the given game never depends on the
    // flag.
    job.game = loadDocument(test.text, false, &error);
    ASSERT_NE(job.game, nullptr) << error.message;
  } else {
    job.text = test.text;
  }
  // A latest of 8 against generation 7 makes the job stale; 7 keeps it current.
  job.latest = std::make_shared<std::atomic<std::uint64_t>>(test.stale ? 8 : 7);
  const CheckResult result = runCheck(job);
  EXPECT_EQ(result.uri, job.uri);
  EXPECT_EQ(result.generation, 7u);
  EXPECT_EQ(result.dropped, test.dropped);
  // A game is expected only when the job was not dropped and its text loads.
  EXPECT_EQ(result.game != nullptr, !test.dropped && test.loadError == nullptr);
  if (test.loadError != nullptr) {
    // rfind with position 0 returns 0 only when the message begins with the expected prefix.
    EXPECT_EQ(result.loadError.message.rfind(test.loadError, 0), 0u) << result.loadError.message;
  } else {
    EXPECT_EQ(result.loadError.message, "");
  }
  std::vector<std::string> codes;
  for (const check::Finding& finding : result.findings) codes.push_back(finding.code);
  EXPECT_EQ(codes, test.codes);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckTest, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return info.param.name;
                         });

// Results come in the order of their jobs, and the worker is idle once
// they are all taken.
TEST(CheckWorkerTest, ResultsInTheOrderOfTheirJobs) {
  std::mutex mutex;
  std::condition_variable readyChanged;
  std::size_t ready = 0;
  // ready_ runs on the worker thread, so the counter is guarded by the test's own mutex and
  // announced through readyChanged.
  CheckWorker worker([&] {
    const std::lock_guard<std::mutex> lock(mutex);
    ++ready;
    readyChanged.notify_all();
  });
  EXPECT_TRUE(worker.idle());
  std::vector<CheckJob> jobs(3);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].uri = "file:///" + std::to_string(i) + ".json";
    jobs[i].generation = i + 1;
    // The middle job's "{" does not load, so only results[1] has a null game.
    jobs[i].text = i == 1 ? "{" : kGame;
  }
  worker.submit(std::move(jobs));
  // Not idle from here on: the jobs wait or run, and their results stay until takeResults.
  EXPECT_FALSE(worker.idle());
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Bounded at one minute, so a worker that never finishes fails the test instead of hanging it.
    ASSERT_TRUE(readyChanged.wait_for(lock, std::chrono::minutes(1), [&] { return ready == 3; }));
  }
  EXPECT_FALSE(worker.idle());  // its results wait
  const std::vector<CheckResult> results = worker.takeResults();
  ASSERT_EQ(results.size(), 3u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].generation, i + 1);
    EXPECT_EQ(results[i].game == nullptr, i == 1);
  }
  // Idle only once the queue, the running job and results_ are all empty.
  EXPECT_TRUE(worker.idle());
}

}  // namespace

}  // namespace thicket::lsp
