#include "testrun/random_search.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <map>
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

// Plays random lines: commands at the prompt, answers to questions.
class RandomLines : public PlayLines {
 public:
  inline static const std::string kEnter;
  // Draws made at most for one line before a line to leave out is typed.
  static constexpr std::size_t kRedraws = 16;

  RandomLines(const Vocabulary& vocabulary, Random& random, std::uint64_t steps)
      : vocabulary_(vocabulary), random_(random), steps_(steps) {}
  void start(const Session* session) {
    session_ = session;
    typed.clear();
  }
  const std::string* nextLine() override {
    if (typed.size() >= steps_ || vocabulary_.commands.empty()) return nullptr;
    if (pausing != nullptr && *pausing) {
      // A pause is answered as a player answers it, with Enter.
      *pausing = false;
      typed.push_back(&kEnter);
      return typed.back();
    }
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
    typed.push_back(&words[index]);
    return typed.back();
  }
  std::vector<const std::string*> typed;
  // Set while a pause waits for its line; null when none is told.
  bool* pausing = nullptr;
  // Lines that ended the game without a goal, by the state they were typed
  // in, drawn again when met; null to draw every line alike.
  const std::unordered_set<std::uint64_t>* avoid = nullptr;
  std::uint64_t lastKey = 0;   // the state and line of the last line drawn
  std::uint64_t redrawn = 0;   // lines drawn again

 private:
  const Vocabulary& vocabulary_;
  Random& random_;
  const std::uint64_t steps_;
  const Session* session_ = nullptr;
};

// With goals: the states at the prompt that runs came to, by their
// variables, with how many runs came there and whether one of them went on
// to a goal. A state that many runs came to and none went on from to a goal
// may be a soft-lock; random runs cannot tell, but can show it.
class GoalTrail {
 public:
  // States kept at most; later ones are not followed.
  static constexpr std::size_t kMaxStates = 100000;

  // The game goes on at state after the lines typed.
  void visit(std::uint64_t state, const std::vector<const std::string*>& typed) {
    auto it = states_.find(state);
    if (it == states_.end()) {
      if (states_.size() >= kMaxStates) return;
      it = states_.emplace(state, Seen{}).first;
    }
    Seen& seen = it->second;
    if (seen.lastRun == run_) return;
    seen.lastRun = run_;
    seen.shortest.offer(typed);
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
  Watcher& watcher = exploration.watcher;
  Random random(options.seed);
  RandomLines source(vocabulary, random, options.steps);
  LineBuffer buffer(source);
  std::map<const GameNode*, Shortest> endings;
  std::map<Problem, Shortest> runaways;
  std::uint64_t lines = 0;
  const bool goals = exploration.hasGoals();
  std::unordered_set<std::uint64_t> avoid;
  GoalTrail trail;
  if (goals) source.avoid = &avoid;
  source.pausing = &watcher.pausing;
  watcher.where = [&] {
    return exploration.outputShownBy(report, "random-", joinLines(source.typed));
  };
  NullBuffer null;
  std::ostream err(&null);
  const Session* playing = nullptr;
  // After each line, what it hit, and with goals where it went.
  watcher.onLinePlayed = [&](const std::string& line) {
    for (Bound bound : watcher.bounds) {
      runaways[Problem{bound, line}].offer(source.typed);
    }
    if (goals && playing->running) trail.visit(stateKey(playing->variables, false), source.typed);
  };
  for (std::uint64_t run = 0; run < options.runs; ++run) {
    buffer.reset();
    std::istream in(&buffer);
    Session session(in, exploration.out, err, exploration.game);
    session.observer = &watcher;
    playing = &session;
    source.start(&session);
    watcher.start(&session);
    playGame(session);
    const GameNode* ending = watcher.ending;
    const bool won = ending != nullptr && goals && exploration.isGoalEnding(ending);
    if (ending != nullptr) {
      endings[ending].offer(source.typed);
      // Once seen, an ending without a goal is not sought again the same way.
      if (goals && !source.typed.empty() && !won) avoid.insert(source.lastKey);
    }
    if (goals) trail.endRun(won);
    lines += source.typed.size();
  }
  watcher.onLinePlayed = nullptr;

  report->text += "explore: " + std::to_string(options.runs) + " runs of at most " +
                  std::to_string(options.steps) + " lines, seed " +
                  std::to_string(options.seed) + ": " + std::to_string(lines) +
                  " lines typed\n" + vocabularyNotes(vocabulary);
  if (goals) {
    report->text += "explore: lines drawn at random from " +
                    std::to_string(vocabulary.commands.size()) + " commands and " +
                    std::to_string(vocabulary.answers.size()) +
                    " answers; a line that ended the game without a goal is drawn again in "
                    "the same state (" + std::to_string(source.redrawn) + " times)\n";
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
  exploration.reportPlays(report, "random-", reached);
  if (goals) report->text += trail.report(exploration, report);
  exploration.reportRunaways(report, "random-", runaways);
}

}  // namespace thicket::testrun
