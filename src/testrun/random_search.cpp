#include "testrun/random_search.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "actions/play_game.h"
#include "testrun/explore_report.h"

namespace thicket::testrun {

namespace {

constexpr char kRemainder[] = "remainder";

// splitmix64: small, fast, and the same sequence on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

std::uint64_t mix(std::uint64_t hash, std::uint64_t n) {
  hash = (hash ^ n) * 0xff51afd7ed558ccdULL;
  return hash ^ (hash >> 33);
}

std::uint64_t mixText(std::uint64_t hash, std::string_view text) {
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ULL;
  return mix(hash, text.size());
}

// The variables but "remainder", and whether a question is asked.
std::uint64_t stateKey(const VariableTable& variables, bool question) {
  std::uint64_t hash = question ? 0x9e3779b97f4a7c15ULL : 0xcbf29ce484222325ULL;
  for (const auto& [name, value] : variables.entries()) {
    if (name == kRemainder) continue;
    hash = mixText(mixText(hash, name), value);
  }
  return hash;
}

std::uint64_t lineKey(std::size_t index) { return mix(0x2545f4914f6cdd1dULL, index); }

// Runs played at once on the jobs before their findings are told, at most.
// The first batch is one run, and each is twice the one before up to this,
// so that the first runs soon learn what to avoid; fixed, so that what a run
// is told of the others is the same whatever the jobs.
constexpr std::uint64_t kRunsPerBatch = 256;

// A line typed, as two bytes: a command's number, an answer's after the
// commands, or kEnter after both. A run keeps only these, two bytes a line.
using LineCode = std::uint16_t;
static_assert(2 * kMaxVocabularyLines + 1 <= UINT16_MAX, "a line's code fits two bytes");

// The lines of a vocabulary by their codes.
class LineCodes {
 public:
  inline static const std::string kEnter;

  explicit LineCodes(const Vocabulary& vocabulary) : vocabulary_(vocabulary) {}
  LineCode enter() const {
    return static_cast<LineCode>(vocabulary_.commands.size() + vocabulary_.answers.size());
  }
  const std::string& lineOf(LineCode code) const {
    const std::size_t commands = vocabulary_.commands.size();
    if (code < commands) return vocabulary_.commands[code];
    return code == enter() ? kEnter : vocabulary_.answers[code - commands];
  }
  // The walkthrough of the first count lines of typed, and its bytes.
  std::string joined(const std::vector<LineCode>& typed, std::size_t count) const {
    std::string text;
    text.reserve(joinedBytes(typed, count));
    for (std::size_t i = 0; i < count; ++i) text.append(lineOf(typed[i])).push_back('\n');
    return text;
  }
  std::size_t joinedBytes(const std::vector<LineCode>& typed, std::size_t count) const {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) bytes += lineOf(typed[i]).size() + 1;
    return bytes;
  }

 private:
  const Vocabulary& vocabulary_;
};

// The generator of run number run. Each run draws from its own, so that it
// types the same lines whichever job plays it.
std::uint64_t runSeed(std::uint64_t seed, std::uint64_t run) {
  return mix(mix(seed, 0x632be59bd9b4e019ULL), run);
}

// Plays random lines in one run: commands at the prompt, answers to
// questions, while the lines typed stay within the run's share of memory.
class RandomLines : public PlayLines {
 public:
  // Draws made at most for one line before a line to leave out is typed.
  static constexpr std::size_t kRedraws = 16;

  RandomLines(const Vocabulary& vocabulary, const LineCodes& codes, std::uint64_t steps)
      : vocabulary_(vocabulary), codes_(codes), steps_(steps) {}
  // Starts a run of session, drawn from seed, that keeps its lines in
  // *typed and holds at most budget bytes of them.
  void start(const Session* session, std::uint64_t seed, std::uint64_t budget,
             std::vector<LineCode>* typed) {
    session_ = session;
    random_ = Random(seed);
    budget_ = budget;
    typed_ = typed;
    typed_->clear();
    full = false;
    redrawn = 0;
    lastKey = 0;
  }
  const std::string* nextLine() override {
    std::vector<LineCode>& typed = *typed_;
    if (typed.size() >= steps_ || vocabulary_.commands.empty() || full) return nullptr;
    // The codes grow by doubling: the old and the new storage are held at
    // once.
    if (typed.size() == typed.capacity() &&
        3 * std::max<std::size_t>(typed.capacity(), 8) * sizeof(LineCode) > budget_) {
      full = true;
      return nullptr;
    }
    LineCode code = 0;
    if (pausing != nullptr && *pausing) {
      // A pause is answered as a player answers it, with Enter.
      *pausing = false;
      code = codes_.enter();
    } else {
      const bool question = session_->activeCommands > 0 && !vocabulary_.answers.empty();
      const std::vector<std::string>& words = question ? vocabulary_.answers : vocabulary_.commands;
      std::size_t index = random_.below(words.size());
      if (avoid != nullptr) {
        const std::uint64_t state = stateKey(session_->variables, question);
        for (std::size_t tries = 0; tries < kRedraws && avoid->count(state ^ lineKey(index)) > 0;
             ++tries) {
          index = random_.below(words.size());
          ++redrawn;
        }
        lastKey = state ^ lineKey(index);
      }
      code = static_cast<LineCode>(question ? vocabulary_.commands.size() + index : index);
    }
    typed.push_back(code);
    return &codes_.lineOf(code);
  }

  // Set once the run's share was met: no line is typed from then on.
  bool full = false;
  // Set while a pause waits for its line; null when none is told.
  bool* pausing = nullptr;
  // Lines that ended the game without a goal, by the state they were typed
  // in, drawn again when met; null to draw every line alike.
  const std::unordered_set<std::uint64_t>* avoid = nullptr;
  std::uint64_t lastKey = 0;   // the state and line of the last line drawn
  std::uint64_t redrawn = 0;   // lines drawn again

 private:
  const Vocabulary& vocabulary_;
  const LineCodes& codes_;
  const std::uint64_t steps_;
  const Session* session_ = nullptr;
  Random random_{0};
  std::uint64_t budget_ = 0;
  std::vector<LineCode>* typed_ = nullptr;
};

// What one run found, kept until the runs before it are told: each finding
// with the number of lines typed when it was seen.
struct RunRecord {
  struct Runaway {
    Bound bound;
    std::string line;
    std::size_t lines;
  };
  struct Visit {
    std::uint64_t state;
    std::size_t lines;
  };
  // A text in which the job's output checks found a problem new to them.
  struct Output {
    const GameNode* action;
    std::string text;
    VariableTable variables;
    std::size_t lines;
  };

  std::vector<LineCode> typed;
  const GameNode* ending = nullptr;
  std::uint64_t lastKey = 0;
  std::uint64_t redrawn = 0;
  bool full = false;
  std::vector<Runaway> runaways;
  std::vector<Visit> visits;  // with goals: the states where the game went on
  std::vector<Output> outputs;
  unsigned job = 0;  // whose log holds the coverage, from logBegin to logEnd
  std::size_t logBegin = 0;
  std::size_t logEnd = 0;
};

// What one job plays runs with: its own session's streams, its watcher and
// a log of what ran, and output checks that tell what is new to this job.
struct RandomJob {
  RandomJob(Exploration& exploration, const LineCodes& codes)
      : log(exploration.tree), watcher(log), checks(exploration.document),
        source(exploration.vocabulary, codes, exploration.options.steps), buffer(source) {
    watcher.checks = &checks;
    watcher.where = [] { return std::string(); };
    source.pausing = &watcher.pausing;
  }

  NullBuffer null;
  std::ostream out{&null};
  PlayLog log;
  Watcher watcher;
  OutputChecks checks;
  RandomLines source;
  LineBuffer buffer;
};

// Plays run number run into record.
void playRun(Exploration& exploration, RandomJob& job, std::uint64_t run, std::uint64_t budget,
             RunRecord* record) {
  const bool goals = exploration.hasGoals();
  job.buffer.reset();
  std::istream in(&job.buffer);
  Session session(in, job.out, job.out, exploration.game);
  session.observer = &job.watcher;
  record->runaways.clear();
  record->visits.clear();
  record->outputs.clear();
  job.source.start(&session, runSeed(exploration.options.seed, run), budget, &record->typed);
  job.watcher.start(&session);
  job.watcher.onLinePlayed = [&](const std::string& line) {
    for (Bound bound : job.watcher.bounds) {
      record->runaways.push_back(RunRecord::Runaway{bound, line, record->typed.size()});
    }
    if (goals && session.running) {
      record->visits.push_back(
          RunRecord::Visit{stateKey(session.variables, false), record->typed.size()});
    }
  };
  job.watcher.onNewProblem = [&](const GameNode& action, std::string_view text,
                                 const VariableTable& variables) {
    record->outputs.push_back(
        RunRecord::Output{&action, std::string(text), variables, record->typed.size()});
  };
  record->logBegin = job.log.size();
  playGame(session);
  record->logEnd = job.log.size();
  record->ending = job.watcher.ending;
  record->lastKey = job.source.lastKey;
  record->redrawn = job.source.redrawn;
  record->full = job.source.full;
}

// What random exploration holds, counted against its bound, and the lines
// of the run whose findings are being kept.
class Held {
 public:
  Held(const LineCodes& codes, std::uint64_t maxMemory) : codes_(codes), maxMemory_(maxMemory) {}

  // Findings from now on were seen after the first count lines of typed.
  void at(const std::vector<LineCode>& typed, std::size_t count) {
    typed_ = &typed;
    count_ = count;
  }
  std::size_t lines() const { return count_; }
  std::string joined() const { return codes_.joined(*typed_, count_); }
  // Whether the walkthrough of those lines can be held too; once it cannot,
  // full is set.
  bool canJoin() {
    if (!holds(count_ * sizeof(LineCode) + codes_.joinedBytes(*typed_, count_))) full = true;
    return !full;
  }
  // Whether bytes more than others stay within the bound.
  bool holds(std::uint64_t bytes) const {
    return others <= maxMemory_ && bytes <= maxMemory_ - others;
  }
  std::uint64_t left() const { return others <= maxMemory_ ? maxMemory_ - others : 0; }

  // Bytes held: walkthroughs kept, states noted.
  std::uint64_t others = 0;
  // Set once the bound was met: no run is told after this one.
  bool full = false;

 private:
  const LineCodes& codes_;
  const std::uint64_t maxMemory_;
  const std::vector<LineCode>* typed_ = nullptr;
  std::size_t count_ = 0;
};

// What a map's node costs beyond its value: links and the allocator's
// bookkeeping.
constexpr std::size_t kNodeBytes = 48;

// Offers the lines held is at to shortest, when the exploration can hold
// them, and counts the bytes of the walkthrough kept; false when it cannot
// hold them.
bool offerTyped(Held& held, Shortest* shortest) {
  const std::size_t before = shortest->walkthrough.capacity();
  const bool kept = shortest->times == 0 || held.lines() < shortest->lines;
  if (kept && !held.canJoin()) return false;
  shortest->offer(held.lines(), [&] { return held.joined(); });
  held.others = held.others - before + shortest->walkthrough.capacity();
  return true;
}

// Offers the lines held is at to the finding at key in findings, made if
// new; one that cannot be held is not made.
template <typename Map, typename Key>
void offerTypedAt(Held& held, Map* findings, const Key& key, std::size_t nodeBytes) {
  const auto [it, added] = findings->try_emplace(key);
  if (offerTyped(held, &it->second)) {
    if (added) held.others += nodeBytes;
  } else if (added) {
    findings->erase(it);
  }
}

// With goals: the states at the prompt that runs came to, by their
// variables, with how many runs came there and whether one of them went on
// to a goal. A state that many runs came to and none went on from to a goal
// may be a soft-lock; random runs cannot tell, but can show it.
class GoalTrail {
 public:
  // States kept at most; later ones are not followed.
  static constexpr std::size_t kMaxStates = 100000;

  // The game goes on at state after the lines held is at.
  void visit(std::uint64_t state, Held& held) {
    auto it = states_.find(state);
    if (it == states_.end()) {
      if (states_.size() >= kMaxStates || !held.holds(sizeof(Seen) + 2 * kNodeBytes)) return;
      it = states_.emplace(state, Seen{}).first;
      held.others += sizeof(Seen) + 2 * kNodeBytes;
    }
    Seen& seen = it->second;
    if (seen.lastRun == run_) return;
    if (!offerTyped(held, &seen.shortest)) {
      if (seen.shortest.times == 0) {
        states_.erase(it);
        held.others -= sizeof(Seen) + 2 * kNodeBytes;
      }
      return;
    }
    seen.lastRun = run_;
    run_states_.push_back(&seen);
  }
  // The run is over; goal when it reached one.
  void endRun(bool goal) {
    for (Seen* seen : run_states_) seen->goal = seen->goal || goal;
    anyGoal_ = anyGoal_ || goal;
    run_states_.clear();
    ++run_;
  }
  // The line on the state that most runs came to without a goal after it,
  // with a walkthrough that reaches it; "" when none, or when no run
  // reached a goal (the goals' own lines say so).
  std::string report(Exploration& exploration, ExploreReport* report) const {
    if (!anyGoal_) return "";
    const Seen* worst = nullptr;
    for (const auto& [state, seen] : states_) {
      if (seen.goal) continue;
      if (worst == nullptr || seen.shortest.times > worst->shortest.times ||
          (seen.shortest.times == worst->shortest.times &&
           seen.shortest.walkthrough < worst->shortest.walkthrough)) {
        worst = &seen;
      }
    }
    if (worst == nullptr) return "";
    const Shortest& way = worst->shortest;
    const std::string& lines = way.walkthrough;  // one line at least, each ending in "\n"
    const std::size_t from = lines.find_last_of('\n', lines.size() - 2) + 1;  // 0 when none
    const std::string last = lines.substr(from, lines.size() - 1 - from);
    const std::string path = exploration.file(report, "random-softlock-1", lines);
    return "soft-lock: maybe after \"" + shortText(last) + "\" (line " +
           std::to_string(way.lines) + "): no goal reached in " + std::to_string(way.times) +
           (way.times == 1 ? " run" : " runs") + " that came there (" + path + ")\n";
  }

 private:
  struct Seen {
    Shortest shortest;  // times: the runs that came there
    std::uint64_t lastRun = UINT64_MAX;
    bool goal = false;  // a run went on from there to a goal
  };
  // Nodes of an unordered_map stay where they are as it grows.
  std::unordered_map<std::uint64_t, Seen> states_;
  std::vector<Seen*> run_states_;
  std::uint64_t run_ = 0;
  bool anyGoal_ = false;
};

}  // namespace

void exploreRandom(Exploration& exploration, ExploreReport* report) {
  const ExploreOptions& options = exploration.options;
  const Vocabulary& vocabulary = exploration.vocabulary;
  const LineCodes codes(vocabulary);
  Held held(codes, options.maxMemory);
  std::map<const GameNode*, Shortest> endings;
  std::map<Problem, Shortest> runaways;
  std::uint64_t lines = 0;
  std::uint64_t redrawn = 0;
  const bool goals = exploration.hasGoals();
  std::unordered_set<std::uint64_t> avoid;
  GoalTrail trail;
  const unsigned jobCount = std::max(1u, options.jobs);
  std::vector<std::unique_ptr<RandomJob>> jobs;
  for (unsigned j = 0; j < jobCount; ++j) {
    jobs.push_back(std::make_unique<RandomJob>(exploration, codes));
    if (goals) jobs.back()->source.avoid = &avoid;
  }
  // The runs are played a batch at a time, on all jobs at once, then told in
  // the order of their numbers: what a run sees of the others (the lines to
  // avoid, its share of memory) is what the batches before it found, so the
  // report does not depend on the jobs.
  std::vector<RunRecord> records(static_cast<std::size_t>(std::min(options.runs, kRunsPerBatch)));
  const auto where = [&] {
    if (!held.canJoin()) return std::string("a run too long to hold (--max-memory)");
    std::string walkthrough = held.joined();
    held.others += walkthrough.size();
    return exploration.outputShownBy(report, "random-", walkthrough);
  };
  std::uint64_t run = 0;
  bool stopped = false;
  for (std::uint64_t size = 1; run < options.runs && !stopped;
       size = std::min(2 * size, kRunsPerBatch)) {
    const std::size_t batch = static_cast<std::size_t>(std::min(options.runs - run, size));
    const std::uint64_t budget = held.left() / batch;
    forEachOnJobs(jobCount, batch, [&](unsigned job, std::size_t i) {
      records[i].job = job;
      playRun(exploration, *jobs[job], run + i, budget, &records[i]);
    });
    for (std::size_t i = 0; i < batch && !stopped; ++i) {
      RunRecord& record = records[i];
      jobs[record.job]->log.tell(record.logBegin, record.logEnd, exploration.coverage);
      for (const RunRecord::Output& output : record.outputs) {
        held.at(record.typed, output.lines);
        exploration.outputChecks.check(*output.action, output.text, output.variables, where);
      }
      for (const RunRecord::Runaway& runaway : record.runaways) {
        held.at(record.typed, runaway.lines);
        offerTypedAt(held, &runaways, Problem{runaway.bound, runaway.line},
                     sizeof(Problem) + sizeof(Shortest) + kNodeBytes + runaway.line.size());
      }
      for (const RunRecord::Visit& visit : record.visits) {
        held.at(record.typed, visit.lines);
        trail.visit(visit.state, held);
      }
      held.at(record.typed, record.typed.size());
      const GameNode* ending = record.ending;
      const bool won = ending != nullptr && goals && exploration.isGoalEnding(ending);
      if (ending != nullptr) {
        offerTypedAt(held, &endings, ending, sizeof(Shortest) + kNodeBytes);
        // Once seen, an ending without a goal is not sought again the same way.
        if (goals && !record.typed.empty() && !won && avoid.insert(record.lastKey).second) {
          held.others += sizeof(std::uint64_t) + kNodeBytes;
        }
      }
      if (goals) trail.endRun(won);
      lines += record.typed.size();
      redrawn += record.redrawn;
      ++run;
      stopped = held.full || record.full;
    }
    for (auto& job : jobs) job->log.clear();
  }

  report->text += "explore: " + std::to_string(options.runs) + " runs of at most " +
                  std::to_string(options.steps) + " lines, seed " +
                  std::to_string(options.seed) + ": " + std::to_string(lines) +
                  " lines typed\n" + vocabularyNotes(vocabulary);
  if (stopped) {
    report->text += "explore: stopped in run " + std::to_string(run) + ", holding over " +
                    std::to_string(options.maxMemory) + " bytes (--max-memory)\n";
  }
  if (goals) {
    report->text += "explore: lines drawn at random from " +
                    std::to_string(vocabulary.commands.size()) + " commands and " +
                    std::to_string(vocabulary.answers.size()) +
                    " answers; a line that ended the game without a goal is drawn again in "
                    "the same state (" + std::to_string(redrawn) + " times)\n";
  }
  if (endings.empty()) report->text += "ending: none reached\n";
  std::vector<std::pair<const GameNode*, const Shortest*>> sorted;
  for (const auto& [value, seen] : endings) sorted.emplace_back(value, &seen);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.first->getOffsetStart() < b.first->getOffsetStart();
  });
  std::size_t number = 0;
  std::vector<EndingReached> reached;
  for (const auto& [value, seen] : sorted) {
    const std::string path =
        exploration.file(report, "random-ending-" + std::to_string(++number), seen->walkthrough);
    report->text += "ending: " + exploration.endingName(value) + " reached " +
                    std::to_string(seen->times) + " times, fewest lines " +
                    std::to_string(seen->lines) + " (" + path + ")\n";
    reached.push_back(EndingReached{value, seen->lines, seen->walkthrough});
  }
  exploration.reportPlays(report, "random-", reached, false);
  if (goals) report->text += trail.report(exploration, report);
  exploration.reportRunaways(report, "random-", runaways);
}

}  // namespace thicket::testrun
