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

// A line typed, as two bytes: a command's number, an answer's after the
// commands, or kEnter after both. A run keeps only these, two bytes a line.
using LineCode = std::uint16_t;
static_assert(2 * kMaxVocabularyLines + 1 <= UINT16_MAX, "a line's code fits two bytes");

// Plays random lines: commands at the prompt, answers to questions, while
// what the exploration holds stays within its bound.
class RandomLines : public PlayLines {
 public:
  inline static const std::string kEnter;
  // Draws made at most for one line before a line to leave out is typed.
  static constexpr std::size_t kRedraws = 16;

  RandomLines(const Vocabulary& vocabulary, Random& random, std::uint64_t steps,
              std::uint64_t maxMemory)
      : vocabulary_(vocabulary), random_(random), steps_(steps), maxMemory_(maxMemory) {}
  void start(const Session* session) {
    session_ = session;
    typed.clear();
  }
  const std::string* nextLine() override {
    if (typed.size() >= steps_ || vocabulary_.commands.empty() || full) return nullptr;
    // The codes grow by doubling: the old and the new storage are held at
    // once.
    if (typed.size() == typed.capacity() &&
        !holds(3 * std::max<std::size_t>(typed.capacity(), 8) * sizeof(LineCode))) {
      full = true;
      return nullptr;
    }
    LineCode code = 0;
    if (pausing != nullptr && *pausing) {
      // A pause is answered as a player answers it, with Enter.
      *pausing = false;
      code = enterCode();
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
    return &lineOf(code);
  }
  // The walkthrough of the lines typed so far.
  std::string joined() const {
    std::string text;
    text.reserve(joinedBytes());
    for (LineCode code : typed) text.append(lineOf(code)).push_back('\n');
    return text;
  }
  // Whether the walkthrough of the lines typed so far can be held too;
  // when it cannot, no more lines are typed.
  bool canJoin() {
    if (!holds(typed.capacity() * sizeof(LineCode) + joinedBytes())) full = true;
    return !full;
  }
  // Whether bytes more than those counted in others stay within the bound.
  bool holds(std::uint64_t bytes) const { return others <= maxMemory_ && bytes <= maxMemory_ - others; }

  std::vector<LineCode> typed;
  // Bytes held besides the lines typed: walkthroughs kept, states noted.
  std::uint64_t others = 0;
  // Set once the bound was met: no line is typed from then on.
  bool full = false;
  // Set while a pause waits for its line; null when none is told.
  bool* pausing = nullptr;
  // Lines that ended the game without a goal, by the state they were typed
  // in, drawn again when met; null to draw every line alike.
  const std::unordered_set<std::uint64_t>* avoid = nullptr;
  std::uint64_t lastKey = 0;   // the state and line of the last line drawn
  std::uint64_t redrawn = 0;   // lines drawn again

 private:
  LineCode enterCode() const {
    return static_cast<LineCode>(vocabulary_.commands.size() + vocabulary_.answers.size());
  }
  std::size_t joinedBytes() const {
    std::size_t bytes = 0;
    for (LineCode code : typed) bytes += lineOf(code).size() + 1;
    return bytes;
  }
  const std::string& lineOf(LineCode code) const {
    const std::size_t commands = vocabulary_.commands.size();
    if (code < commands) return vocabulary_.commands[code];
    return code == enterCode() ? kEnter : vocabulary_.answers[code - commands];
  }

  const Vocabulary& vocabulary_;
  Random& random_;
  const std::uint64_t steps_;
  const std::uint64_t maxMemory_;
  const Session* session_ = nullptr;
};

// What a map's node costs beyond its value: links and the allocator's
// bookkeeping.
constexpr std::size_t kNodeBytes = 48;

// Offers the lines source typed so far to shortest, when the exploration
// can hold them, and counts the bytes of the walkthrough kept; false when
// it cannot hold them.
bool offerTyped(RandomLines& source, Shortest* shortest) {
  const std::size_t before = shortest->walkthrough.capacity();
  const bool kept = shortest->times == 0 || source.typed.size() < shortest->lines;
  if (kept && !source.canJoin()) return false;
  shortest->offer(source.typed.size(), [&] { return source.joined(); });
  source.others = source.others - before + shortest->walkthrough.capacity();
  return true;
}

// Offers the lines typed to the finding at key in findings, made if new;
// one that cannot be held is not made.
template <typename Map, typename Key>
void offerTypedAt(RandomLines& source, Map* findings, const Key& key, std::size_t nodeBytes) {
  const auto [it, added] = findings->try_emplace(key);
  if (offerTyped(source, &it->second)) {
    if (added) source.others += nodeBytes;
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

  // The game goes on at state after the lines source typed.
  void visit(std::uint64_t state, RandomLines& source) {
    auto it = states_.find(state);
    if (it == states_.end()) {
      if (states_.size() >= kMaxStates || !source.holds(sizeof(Seen) + 2 * kNodeBytes)) return;
      it = states_.emplace(state, Seen{}).first;
      source.others += sizeof(Seen) + 2 * kNodeBytes;
    }
    Seen& seen = it->second;
    if (seen.lastRun == run_) return;
    if (!offerTyped(source, &seen.shortest)) {
      if (seen.shortest.times == 0) {
        states_.erase(it);
        source.others -= sizeof(Seen) + 2 * kNodeBytes;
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
  Watcher& watcher = exploration.watcher;
  Random random(options.seed);
  RandomLines source(vocabulary, random, options.steps, options.maxMemory);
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
    if (!source.canJoin()) return std::string("a run too long to hold (--max-memory)");
    std::string lines = source.joined();
    source.others += lines.size();
    return exploration.outputShownBy(report, "random-", lines);
  };
  NullBuffer null;
  std::ostream err(&null);
  const Session* playing = nullptr;
  // After each line, what it hit, and with goals where it went.
  watcher.onLinePlayed = [&](const std::string& line) {
    for (Bound bound : watcher.bounds) {
      offerTypedAt(source, &runaways, Problem{bound, line},
                   sizeof(Problem) + sizeof(Shortest) + kNodeBytes + line.size());
    }
    if (goals && playing->running) trail.visit(stateKey(playing->variables, false), source);
  };
  std::uint64_t run = 0;
  for (; run < options.runs && !source.full; ++run) {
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
      offerTypedAt(source, &endings, ending, sizeof(Shortest) + kNodeBytes);
      // Once seen, an ending without a goal is not sought again the same way.
      if (goals && !source.typed.empty() && !won && avoid.insert(source.lastKey).second) {
        source.others += sizeof(std::uint64_t) + kNodeBytes;
      }
    }
    if (goals) trail.endRun(won);
    lines += source.typed.size();
  }
  watcher.onLinePlayed = nullptr;

  report->text += "explore: " + std::to_string(options.runs) + " runs of at most " +
                  std::to_string(options.steps) + " lines, seed " +
                  std::to_string(options.seed) + ": " + std::to_string(lines) +
                  " lines typed\n" + vocabularyNotes(vocabulary);
  if (source.full) {
    report->text += "explore: stopped in run " + std::to_string(run) + ", holding over " +
                    std::to_string(options.maxMemory) + " bytes (--max-memory)\n";
  }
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
  exploration.reportPlays(report, "random-", reached, false);
  if (goals) report->text += trail.report(exploration, report);
  exploration.reportRunaways(report, "random-", runaways);
}

}  // namespace thicket::testrun
