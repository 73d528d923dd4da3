#include "testrun/state_search.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "actions/directive.h"
#include "actions/play_game.h"
#include "match/tree_walk.h"
#include "testrun/explore_report.h"
#include "testrun/line_groups.h"
#include "testrun/soft_locks.h"
#include "testrun/string_pool.h"

namespace {

constexpr char kRemainder[] = "remainder";

// Reads that one line of the search may make before its answers run out.
constexpr std::size_t kMaxReadsPerStep = 100;

// The overlays that a line can reach, as coverage lists them.
std::vector<const GameNode*> overlaysOf(const Coverage& coverage) {
  std::vector<const GameNode*> overlays;
  for (const CoverageItem& item : coverage.items()) {
    if (item.kind == CoverageItem::Kind::kActive) overlays.push_back(item.value);
  }
  return overlays;
}

// Gives the lines of one step of the search: its command, if it has one,
// then the same answer to every question, until the reads run out.
class StepLines : public PlayLines {
 public:
  void start(const std::string* command, const std::string* answer) {
    command_ = command;
    answer_ = answer;
    reads = 0;
    pauses = 0;
  }
  const std::string* nextLine() override {
    if (command_ != nullptr) return std::exchange(command_, nullptr);
    if (answer_ == nullptr || reads >= kMaxReadsPerStep) return nullptr;
    if (pausing != nullptr && *pausing && reads < kPauseBits) {
      // A pause is answered as a player answers it, with Enter.
      *pausing = false;
      pauses |= std::uint32_t{1} << reads++;
      return &kEnter;
    }
    ++reads;
    return answer_;
  }
  // The line given at read i of a step whose pauses are marked in pauses.
  static bool pausedAt(std::uint32_t pauses, std::size_t i) {
    return i < kPauseBits && ((pauses >> i) & 1) != 0;
  }
  // True when some of reads lines answered a question rather than a pause.
  static bool answered(std::size_t reads, std::uint32_t pauses) {
    for (std::size_t i = 0; i < reads; ++i) {
      if (!pausedAt(pauses, i)) return true;
    }
    return false;
  }
  // Reads that a pause may take, marked in pauses; a pause past them gets
  // the answer.
  static constexpr std::size_t kPauseBits = 32;
  inline static const std::string kEnter;
  std::size_t reads = 0;     // lines given after the command
  std::uint32_t pauses = 0;  // which of the first kPauseBits were for a pause
  bool* pausing = nullptr;   // set while a pause waits for its line

 private:
  const std::string* command_ = nullptr;
  const std::string* answer_ = nullptr;
};

// The breadth-first search of every state, where a state is the variables
// but "remainder", which every chosen action sets anew. A state keeps its
// variables as numbers in a StringPool, so that states that share a value
// share its bytes, and the step that first reached it, from which its
// walkthrough is written. The search stops at the first bound it meets, and
// says which.
class StateSearch : public SearchedStates {
 public:
  explicit StateSearch(Exploration& exploration);

  // Searches from the "start" action until every state is expanded or a
  // bound stops it.
  void run();

  // The counts and the bounds met, a line each.
  std::string summary() const;
  // The states where the game ended, by the place of their e: in the file.
  std::vector<std::uint32_t> endings() const;
  const GameNode* endingAt(std::uint32_t id) const { return states_[id].ending; }
  std::size_t depthAt(std::uint32_t id) const { return states_[id].depth; }
  // True when no bound cut the search short and the vocabulary was whole:
  // what it did not reach cannot be reached.
  bool whole() const {
    return !stopped() && !statesCapped_ && crowded_ == 0 && unanswered_ == 0 && !vocabulary_.cut;
  }

  std::uint32_t size() const override { return static_cast<std::uint32_t>(states_.size()); }
  const std::vector<std::uint32_t>& next(std::uint32_t id) const override {
    return states_[id].next;
  }
  std::uint32_t parent(std::uint32_t id) const override { return states_[id].parent; }
  std::uint32_t line(std::uint32_t id) const override { return states_[id].step.command; }
  bool playing(std::uint32_t id) const override { return states_[id].playing; }
  // The command numbered line, as the vocabulary has it.
  const std::string& command(std::uint32_t line) const { return vocabulary_.commands[line]; }
  // Each line stopped by a bound; the first kMaxListed with the shortest
  // walkthrough that shows it.
  std::map<Problem, Shortest> runaways() const;
  // The lines that reach state id from the start.
  std::string walkthrough(std::uint32_t id) const;
  // The lines typed so far to reach where the step being played stands.
  std::string walkthroughSoFar() const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // What one step typed: a command of the vocabulary (kNone at the start)
  // and the same answer to each question it asked.
  struct Step {
    std::uint32_t command;  // in the vocabulary's commands, or kNone
    std::uint32_t answer;   // in answers_
    std::uint32_t reads;    // lines read after the command
    std::uint32_t pauses;   // which of those were for a pause (StepLines::pausedAt)
  };

  struct State {
    std::uint32_t parent;       // the state it was first reached from
    Step step;                  // typed from the parent to reach it
    std::size_t depth;          // lines typed from the start
    const GameNode* ending;     // the e: that ended the game there, if one did
    bool playing;               // the game goes on there
    std::uint32_t remainder;    // "remainder" as first reached, or kNone
    std::vector<std::uint32_t> variables;  // name and value numbers, in name order
    std::vector<std::uint32_t> next;       // other states reached, once expanded
  };

  // A runaway seen at one command: how often, and its shortest way.
  struct Runaway {
    std::uint64_t times = 0;
    std::uint32_t from = 0;
    Step step{};
    std::size_t depth = 0;
  };

  // known_ hashes and compares states by their variables; kNone stands for
  // probe_, the variables of the last play.
  struct StateHash {
    const StateSearch* search;
    std::size_t operator()(std::uint32_t id) const;
  };
  struct StateEqual {
    const StateSearch* search;
    bool operator()(std::uint32_t a, std::uint32_t b) const {
      return search->variablesOf(a) == search->variablesOf(b);
    }
  };
  const std::vector<std::uint32_t>& variablesOf(std::uint32_t id) const {
    return id == kNone ? probe_ : states_[id].variables;
  }

  // Plays step (its reads filled in) from parent, whose variables are from,
  // and returns the state reached, or kNone when none is kept for it.
  std::uint32_t tryStep(std::uint32_t parent, const VariableTable& from, Step* step);
  // The state a play ended in, added if new; kNone when none is kept.
  std::uint32_t reach(const Session& session, std::uint32_t parent, const Step& step);
  // Tries each line from state id, as far as the bounds allow.
  void expand(std::uint32_t id);
  // The variables of state id as it was first reached.
  VariableTable variablesAt(std::uint32_t id) const;
  // The bytes the search holds: states, strings, the index and the ways.
  std::size_t held() const;
  std::string linesOf(const Step& step) const;
  bool stopped() const { return linesCapped_ || memoryCapped_; }

  Exploration& exploration_;
  const Vocabulary& vocabulary_;
  Watcher& watcher_;
  const ExploreOptions& options_;
  std::vector<const std::string*> answers_;

  // What a leader's play gave, for the lines that it plays for.
  struct Outcome {
    std::uint32_t to;
    std::uint32_t reads;
    std::uint32_t pauses;
    std::uint64_t lineSpent;  // the work of the leader's line
  };
  LineGroups groups_;
  std::unordered_map<std::uint64_t, Outcome> outcomes_;  // by leader and answer
  StepLines source_;
  LineBuffer buffer_;
  // Every step plays in one session, made again only when its input has
  // ended, so that its tables and scratch keep their storage.
  std::istream in_{&buffer_};
  std::ostream err_{exploration_.out.rdbuf()};
  std::unique_ptr<Session> session_;

  StringPool pool_;
  std::vector<State> states_;
  std::vector<std::uint32_t> probe_;
  std::unordered_set<std::uint32_t, StateHash, StateEqual> known_;
  std::unordered_map<const GameNode*, std::uint32_t> endingStates_;
  std::map<std::pair<Bound, std::uint32_t>, Runaway> runaways_;
  std::pair<std::uint32_t, const Step*> playing_{0, nullptr};  // the step tryStep plays
  std::size_t vectorBytes_ = 0;  // what the states' vectors hold
  std::uint64_t tried_ = 0;
  std::uint64_t crowded_ = 0;    // states with more lines than kMaxLinesPerState
  std::uint64_t unanswered_ = 0; // plays that asked more than kMaxReadsPerStep questions
  bool statesCapped_ = false;
  bool linesCapped_ = false;
  bool memoryCapped_ = false;
};

StateSearch::StateSearch(Exploration& exploration)
    : exploration_(exploration), vocabulary_(exploration.vocabulary),
      watcher_(exploration.watcher), options_(exploration.options),
      groups_(exploration.tree, exploration.synonyms, exploration.vocabulary.commands,
              overlaysOf(exploration.coverage), exploration.watcher),
      buffer_(source_),
      known_(0, StateHash{this}, StateEqual{this}) {
  source_.pausing = &watcher_.pausing;
  // The answers a question may get; one that no condition tests when the
  // game compares with nothing.
  for (const std::string& answer : vocabulary_.answers) answers_.push_back(&answer);
  if (answers_.empty() && !vocabulary_.commands.empty()) {
    answers_.push_back(&vocabulary_.commands[0]);
  }
  if (answers_.empty()) answers_.push_back(nullptr);
}

std::size_t StateSearch::StateHash::operator()(std::uint32_t id) const {
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL;
  for (std::uint32_t n : search->variablesOf(id)) {
    hash = (hash ^ n) * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
  }
  return static_cast<std::size_t>(hash);
}

std::size_t StateSearch::held() const {
  // A node of known_ or endingStates_: its value, link and hash, as allocated.
  constexpr std::size_t kNodeBytes = 32;
  return pool_.bytes() + states_.capacity() * sizeof(State) + vectorBytes_ +
         (known_.size() + endingStates_.size()) * kNodeBytes +
         (known_.bucket_count() + endingStates_.bucket_count()) * sizeof(void*) +
         runaways_.size() * (sizeof(Runaway) + kNodeBytes + 32) + groups_.bytes();
}

std::uint32_t StateSearch::tryStep(std::uint32_t parent, const VariableTable& from,
                                   Step* step) {
  const bool start = step->command == kNone;
  buffer_.reset();
  in_.clear();
  if (session_ == nullptr || session_->console.inputEnded()) {
    session_ = std::make_unique<Session>(in_, exploration_.out, err_, exploration_.game);
    session_->observer = &watcher_;
  }
  Session& session = *session_;
  session.running = true;
  session.variables = from;
  watcher_.start(&session);
  source_.start(start ? nullptr : &vocabulary_.commands[step->command], answers_[step->answer]);
  playing_ = {parent, step};
  if (start) {
    startGame(session);
  } else if (playLine(session) && !session.running) {
    // As in thicket, the game's closing action runs after the ending.
    endGame(session);
  }
  step->reads = static_cast<std::uint32_t>(source_.reads);
  step->pauses = source_.pauses;
  if (start) return reach(session, 0, *step);
  ++tried_;
  const std::size_t depth = states_[parent].depth + 1 + step->reads;
  for (Bound bound : watcher_.bounds) {
    Runaway& seen = runaways_[{bound, step->command}];
    if (seen.times++ == 0 || depth < seen.depth) {
      seen.from = parent;
      seen.step = *step;
      seen.depth = depth;
    }
  }
  return reach(session, parent, *step);
}

std::uint32_t StateSearch::reach(const Session& session, std::uint32_t parent,
                                 const Step& step) {
  // A line that asked more than its answers: thicket would read the next
  // line of the walkthrough as one more answer, so no walkthrough goes on.
  if (session.console.inputEnded()) {
    ++unanswered_;
    return kNone;
  }
  const GameNode* ending = session.running ? nullptr : watcher_.ending;
  if (ending != nullptr) {
    if (const auto it = endingStates_.find(ending); it != endingStates_.end()) return it->second;
  } else {
    // The variables as numbers: a value as the parent has it takes the
    // parent's number without being hashed.
    probe_.clear();
    const std::vector<std::uint32_t>* before =
        states_.empty() ? nullptr : &states_[parent].variables;
    std::size_t at = 0;
    bool fresh = false;
    for (const auto& [name, value] : session.variables.entries()) {
      if (name == kRemainder) continue;
      while (before != nullptr && at < before->size() && pool_.at((*before)[at]) < name) at += 2;
      if (before != nullptr && at < before->size() && pool_.at((*before)[at]) == name &&
          pool_.at((*before)[at + 1]) == value) {
        probe_.push_back((*before)[at]);
        probe_.push_back((*before)[at + 1]);
        continue;
      }
      const std::uint32_t nameId = pool_.find(name);
      const std::uint32_t valueId = pool_.find(value);
      fresh = fresh || nameId == StringPool::kNone || valueId == StringPool::kNone;
      probe_.push_back(nameId);
      probe_.push_back(valueId);
    }
    if (!fresh) {
      if (const auto it = known_.find(kNone); it != known_.end()) return *it;
    }
  }
  if (states_.size() >= options_.maxStates || states_.size() >= kNone) {
    statesCapped_ = true;
    return kNone;
  }
  const auto id = static_cast<std::uint32_t>(states_.size());
  State state{parent, step, 0, ending, ending == nullptr, StringPool::kNone, {}, {}};
  state.depth = step.command == kNone ? step.reads : states_[parent].depth + 1 + step.reads;
  if (ending != nullptr) {
    endingStates_.emplace(ending, id);
  } else {
    std::size_t i = 0;
    for (const auto& [name, value] : session.variables.entries()) {
      if (name == kRemainder) continue;
      if (probe_[i] == StringPool::kNone) probe_[i] = pool_.add(name);
      if (probe_[i + 1] == StringPool::kNone) probe_[i + 1] = pool_.add(value);
      i += 2;
    }
    if (const std::string* remainder = session.variables.find(kRemainder)) {
      state.remainder = pool_.add(*remainder);
    }
    state.variables = probe_;
    vectorBytes_ += state.variables.capacity() * sizeof(std::uint32_t);
  }
  states_.push_back(std::move(state));
  if (ending == nullptr) known_.insert(id);
  if (held() > options_.maxMemory) memoryCapped_ = true;
  return id;
}

VariableTable StateSearch::variablesAt(std::uint32_t id) const {
  VariableTable variables;
  const State& state = states_[id];
  for (std::size_t i = 0; i < state.variables.size(); i += 2) {
    variables.set(pool_.at(state.variables[i]), pool_.at(state.variables[i + 1]));
  }
  if (state.remainder != StringPool::kNone) {
    variables.assign(kRemainder, pool_.at(state.remainder));
  }
  return variables;
}

void StateSearch::expand(std::uint32_t id) {
  const VariableTable from = variablesAt(id);
  std::vector<std::uint32_t> next;
  std::vector<std::uint32_t> asked;  // commands that asked a question
  std::size_t tried = 0;
  groups_.group(from);
  outcomes_.clear();
  const std::uint64_t valueBytes = from.bytes();
  // Tries one line; false when a bound says to try no more from here.
  const auto attempt = [&](std::uint32_t command, std::uint32_t answer) {
    if (stopped()) return false;
    if (tried == kMaxLinesPerState) {
      ++crowded_;
      return false;
    }
    if (tried_ >= options_.maxLines) {
      linesCapped_ = true;
      return false;
    }
    ++tried;
    Step step{command, answer, 0, 0};
    std::uint32_t to = kNone;
    const std::uint32_t leader = groups_.leader(command);
    const std::uint64_t cost = groups_.matchCost(command);
    const std::uint64_t key = std::uint64_t{leader} << 32 | answer;
    const auto shared = leader == command ? outcomes_.end() : outcomes_.find(key);
    // The leader's play stands for this line when this line's matching
    // leaves the play within the work budget. Its cost was measured in a
    // state with the same overlays active; here it may compare longer
    // values, each unit of it at most one condition of at most valueBytes.
    if (shared != outcomes_.end() && cost != LineGroups::kUnshared &&
        shared->second.lineSpent + cost * (1 + valueBytes / WorkBudget::kBytesPerUnit) <
            WorkBudget::kUnitsPerLine) {
      ++tried_;
      to = shared->second.to;
      step.reads = shared->second.reads;
      step.pauses = shared->second.pauses;
    } else {
      to = tryStep(id, from, &step);
      // A leader's play that met no bound stands for the lines after it.
      if (leader == command && to != kNone && watcher_.bounds.empty() &&
          cost != LineGroups::kUnshared) {
        outcomes_.emplace(key, Outcome{to, step.reads, step.pauses, watcher_.lineSpent});
      }
    }
    if (to != kNone && to != id) next.push_back(to);
    if (StepLines::answered(step.reads, step.pauses) && answer == 0) asked.push_back(command);
    return true;
  };
  // Every command once with the first answer, then the other answers where
  // a question was asked, so that a cut at kMaxLinesPerState leaves out
  // answers before commands.
  bool going = true;
  for (std::uint32_t c = 0; going && c < vocabulary_.commands.size(); ++c) going = attempt(c, 0);
  for (std::uint32_t a = 1; going && a < answers_.size(); ++a) {
    for (std::size_t i = 0; going && i < asked.size(); ++i) going = attempt(asked[i], a);
  }
  std::sort(next.begin(), next.end());
  next.erase(std::unique(next.begin(), next.end()), next.end());
  next.shrink_to_fit();
  vectorBytes_ += next.capacity() * sizeof(std::uint32_t);
  states_[id].next = std::move(next);
  if (held() > options_.maxMemory) memoryCapped_ = true;
}

void StateSearch::run() {
  Step start{kNone, 0, 0, 0};
  tryStep(0, VariableTable(), &start);
  if (states_.empty()) return;  // --max-states 0
  for (std::uint32_t id = 0; id < states_.size() && !stopped(); ++id) {
    if (states_[id].playing) expand(id);
  }
}

std::string StateSearch::linesOf(const Step& step) const {
  std::string lines;
  if (step.command != kNone) lines = vocabulary_.commands[step.command] + "\n";
  for (std::uint32_t i = 0; i < step.reads; ++i) {
    lines += StepLines::pausedAt(step.pauses, i) ? "\n" : *answers_[step.answer] + "\n";
  }
  return lines;
}

std::string StateSearch::walkthrough(std::uint32_t id) const {
  std::vector<const Step*> steps;
  for (std::uint32_t at = id;; at = states_[at].parent) {
    steps.push_back(&states_[at].step);
    if (at == 0) break;
  }
  std::string text;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) text += linesOf(**it);
  return text;
}

std::string StateSearch::walkthroughSoFar() const {
  const Step* step = playing_.second;
  if (step == nullptr || step->command == kNone) return "";
  std::string lines = walkthrough(playing_.first) + vocabulary_.commands[step->command] + "\n";
  for (std::size_t i = 0; i < source_.reads; ++i) {
    lines += StepLines::pausedAt(source_.pauses, i) ? "\n" : *answers_[step->answer] + "\n";
  }
  return lines;
}

std::string StateSearch::summary() const {
  std::string text = "explore-all: " + std::to_string(states_.size()) + " states, " +
                     std::to_string(tried_) + " lines tried\n";
  const std::string unsearched = "; soft-locks are not searched\n";
  if (memoryCapped_) {
    text += "explore-all: stopped at " + std::to_string(states_.size()) +
            " states, holding over " + std::to_string(options_.maxMemory) +
            " bytes (--max-memory)" + unsearched;
  }
  if (linesCapped_) {
    text += "explore-all: stopped after " + std::to_string(tried_) +
            " lines tried (--max-lines)" + unsearched;
  }
  if (statesCapped_) {
    text += "explore-all: stopped at " + std::to_string(options_.maxStates) +
            " states (--max-states)" + unsearched;
  }
  if (unanswered_ > 0) {
    text += "explore-all: " + std::to_string(unanswered_) + " lines asked more than " +
            std::to_string(kMaxReadsPerStep) + " questions; what follows them is not searched" +
            unsearched;
  }
  if (crowded_ > 0) {
    text += "explore-all: " + std::to_string(crowded_) + " states had more than " +
            std::to_string(kMaxLinesPerState) + " lines to try; the rest were not tried" +
            unsearched;
  }
  return text;
}

std::vector<std::uint32_t> StateSearch::endings() const {
  std::vector<std::uint32_t> ends;
  for (std::uint32_t id = 0; id < states_.size(); ++id) {
    if (states_[id].ending != nullptr) ends.push_back(id);
  }
  std::sort(ends.begin(), ends.end(), [&](std::uint32_t a, std::uint32_t b) {
    return states_[a].ending->getOffsetStart() < states_[b].ending->getOffsetStart();
  });
  return ends;
}

std::map<Problem, Shortest> StateSearch::runaways() const {
  // In the order of the report, which lists kMaxListed with walkthroughs.
  std::map<Problem, Shortest> found;
  for (const auto& [where, seen] : runaways_) {
    Shortest& shortest = found[Problem{where.first, vocabulary_.commands[where.second]}];
    shortest.times = seen.times;
    shortest.lines = seen.depth;
    if (found.size() <= kMaxListed) {
      shortest.walkthrough = walkthrough(seen.from) + linesOf(seen.step);
    }
  }
  return found;
}


// The soft-lock lines of a whole search, each way in with a walkthrough,
// then their count. With goals, ends are the goal endings, and only states
// where the game goes on can be soft-locks.
std::string softLockLines(Exploration& exploration, const StateSearch& search,
                          const std::vector<std::uint32_t>& ends, bool goals,
                          ExploreReport* report) {
  if (!search.whole() || ends.empty()) return "";
  const SoftLocks locks = findSoftLocks(search, ends, goals, kMaxListed);
  const char* what = goals ? "goal" : "ending";
  std::string text;
  std::size_t listed = 0;
  for (std::uint32_t id : locks.entries) {
    const std::string path = exploration.file(report, "softlock-" + std::to_string(++listed),
                                              search.walkthrough(id));
    text += "soft-lock: after \"" + shortText(search.command(search.line(id))) + "\" (line " +
            std::to_string(search.depthAt(search.parent(id)) + 1) + "), no " + what +
            " can be reached (" + path + ")\n";
  }
  if (locks.locked > 0) {
    report->problems = true;
    text += "soft-lock: " + std::to_string(locks.locked) + " of " +
            std::to_string(search.size()) + " states reach no " + what + "\n";
  }
  return text;
}

}  // namespace

void exploreAll(Exploration& exploration, ExploreReport* report) {
  StateSearch search(exploration);
  exploration.watcher.where = [&] {
    return exploration.outputShownBy(report, "", search.walkthroughSoFar());
  };
  search.run();
  report->text += search.summary() + vocabularyNotes(exploration.vocabulary);
  const std::vector<std::uint32_t> ends = search.endings();
  // A search cut short says only what it did not reach.
  if (ends.empty()) {
    report->text += search.whole() ? "ending: none reachable\n" : "ending: none reached\n";
  }
  std::size_t number = 0;
  std::vector<EndingReached> reached;
  std::vector<std::uint32_t> wins;
  for (std::uint32_t id : ends) {
    const GameNode* ending = search.endingAt(id);
    reached.push_back(EndingReached{ending, search.depthAt(id), search.walkthrough(id)});
    const std::string path = exploration.file(report, "ending-" + std::to_string(++number),
                                              reached.back().walkthrough);
    report->text += "ending: " + exploration.endingName(ending) + ", fewest lines " +
                    std::to_string(search.depthAt(id)) + " (" + path + ")\n";
    if (exploration.isGoalEnding(ending)) wins.push_back(id);
  }
  exploration.reportPlays(report, "", reached);
  const bool goals = exploration.hasGoals();
  report->text += softLockLines(exploration, search, goals ? wins : ends, goals, report);
  exploration.reportRunaways(report, "", search.runaways());
}
