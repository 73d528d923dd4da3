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
#include <utility>
#include <vector>

#include "actions/directive.h"
#include "actions/play_game.h"
#include "match/tree_walk.h"
#include "testrun/explore_report.h"
#include "testrun/line_groups.h"
#include "testrun/soft_locks.h"
#include "testrun/string_pool.h"

namespace thicket::testrun {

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
// but "remainder", which every chosen action sets anew. A state keeps the
// step that first reached it from its parent and the variables that step
// changed, "remainder" among them, as numbers in StringPools that all states
// share: a few numbers a state, whatever the game's values. Its variables
// are found again by walking up to the start. Plays run in one session whose
// variables are moved from state to state by setting the names whose values
// differ, and a play is compared with its parent through the names its s:
// directives set, so that a line costs what it changes, not the size of
// every value. The search stops at the first bound it meets, and says which.
class StateSearch : public SearchedStates {
 public:
  explicit StateSearch(Exploration& exploration);
  ~StateSearch() override { watcher_.onVariableSet = nullptr; }

  // Searches from the "start" action until every state is expanded or a
  // bound stops it.
  void run();

  // The counts and the bounds met, a line each.
  std::string summary() const;
  // The states where the game ended, by the place of their e: in the file.
  std::vector<std::uint32_t> endings() const;
  const GameNode* endingAt(std::uint32_t id) const { return endingOf_.at(id); }
  // The lines typed from the start to reach state id.
  std::size_t depthAt(std::uint32_t id) const;
  // True when no bound cut the search short and the vocabulary was whole:
  // what it did not reach cannot be reached.
  bool whole() const {
    return !stopped() && !statesCapped_ && crowded_ == 0 && unanswered_ == 0 && !vocabulary_.cut;
  }
  // The bytes held for the states themselves, and for what they share:
  // names, values, steps and the choices remembered.
  std::size_t stateBytes() const;
  std::size_t sharedBytes() const;
  std::uint64_t valueBytesCopied() const { return valueBytesCopied_; }

  std::uint32_t size() const override { return static_cast<std::uint32_t>(states_.size()); }
  void next(std::uint32_t id, std::vector<std::uint32_t>* to) const override;
  std::uint32_t parent(std::uint32_t id) const override { return states_[id].parent; }
  std::uint32_t line(std::uint32_t id) const override { return steps_[states_[id].step].command; }
  bool playing(std::uint32_t id) const override { return endingOf_.count(id) == 0; }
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
    bool operator==(const Step& o) const {
      return command == o.command && answer == o.answer && reads == o.reads &&
             pauses == o.pauses;
    }
  };
  struct StepHash {
    std::size_t operator()(const Step& step) const {
      return (std::size_t{step.command} * 0x9e3779b97f4a7c15ULL) ^
             (std::size_t{step.answer} << 40) ^ (std::size_t{step.reads} << 20) ^ step.pauses;
    }
  };

  // A variable that a step set: its name in names_, its value in values_.
  struct Change {
    std::uint32_t name;
    std::uint32_t value;
  };

  struct State {
    std::uint32_t parent;   // the state it was first reached from; the start's is itself
    std::uint32_t step;     // in steps_: typed from the parent to reach it
    std::uint32_t changes;  // its first in changes_; the next state's first ends them
    std::uint32_t ways;     // where its other ways begin in ways_; kNone before it is expanded
    std::uint32_t hash;     // of its variables but "remainder": the sum of hashOf
  };

  // A runaway seen at one command: how often, and its shortest way.
  struct Runaway {
    std::uint64_t times = 0;
    std::uint32_t from = 0;
    Step step{};
    std::size_t depth = 0;
  };

  // One variable's part of a state's hash. A sum of parts, the hash of a
  // state follows from its parent's and the changes of its step.
  static std::uint32_t hashOf(std::uint32_t name, std::uint32_t value) {
    std::uint64_t hash = (std::uint64_t{name} << 32 | value) * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 29;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    return static_cast<std::uint32_t>(hash >> 32);
  }

  // Plays step (its reads filled in) from parent, whose values are
  // fromValues_, and returns the state reached, or kNone when none is kept
  // for it.
  std::uint32_t tryStep(std::uint32_t parent, Step* step);
  // The state a play from parent ended in, added if new; kNone when none is
  // kept.
  std::uint32_t reach(const Session& session, std::uint32_t parent, const Step& step);
  // Notes in probe_ what variables differs from fromValues_ (a value changed
  // or a name added) among the names the play set and "remainder", and in
  // probeValues_ what it holds; false when a name or a value is new to the
  // pools, so that no state kept holds the same.
  bool probe(const VariableTable& variables);
  // Sets again in variables the values that the last play changed, as
  // fromValues_ has them; false when that cannot make them the same.
  bool putBack(VariableTable* variables);
  // The session that plays, made again when its input has ended.
  Session& session();
  // Makes the session's variables those of state id, whose values are
  // fromValues_: by setting the names whose values differ from those of the
  // state it holds, or all anew.
  void hold(std::uint32_t id);
  // The state kept whose variables the probe holds, or kNone.
  std::uint32_t findProbe(std::uint32_t hash);
  // Whether state id holds the probe's variables.
  bool holdsProbe(std::uint32_t id);
  // Keeps id in the index of states by their variables.
  void index(std::uint32_t id);
  // Puts id in the first free slot of table_ from its hash on.
  void place(std::uint32_t id);
  // Tries each line from state id, as far as the bounds allow.
  void expand(std::uint32_t id);
  // Fills fromValues_ with the values of state id as it was first reached.
  void valuesAt(std::uint32_t id);
  // The number of step in steps_, kept if new.
  std::uint32_t stepNumber(const Step& step);
  // The first state whose parent is id or later; the start has none.
  std::uint32_t firstChildOf(std::uint32_t id) const;
  // Keeps the states that id reaches, sorted, but its children.
  void keepWays(std::uint32_t id, const std::vector<std::uint32_t>& next);
  // Where the changes of state at end in changes_.
  std::uint32_t changesEnd(std::uint32_t at) const {
    return at + 1 < states_.size() ? states_[at + 1].changes
                                   : static_cast<std::uint32_t>(changes_.size());
  }
  // Gives a new mark for marks_.
  std::uint32_t newMark();
  // The bytes the search holds.
  std::size_t held() const { return stateBytes() + sharedBytes(); }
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

  StringPool names_;
  StringPool values_;
  std::uint32_t remainderName_;  // "remainder" in names_
  std::vector<Step> steps_;
  std::unordered_map<Step, std::uint32_t, StepHash> stepNumbers_;
  std::vector<State> states_;
  std::vector<Change> changes_;
  // The states that each expanded state reaches, but its children (the
  // states first reached from it, which stand in a row), in bytes:
  // their count, then each as a difference from the one before.
  std::vector<std::uint8_t> ways_;
  std::vector<std::uint32_t> table_;  // states by hash, open addressed; kNone is empty
  std::size_t indexed_ = 0;           // states in table_
  std::map<const GameNode*, std::uint32_t> endingStates_;
  std::map<std::uint32_t, const GameNode*> endingOf_;
  std::map<std::pair<Bound, std::uint32_t>, Runaway> runaways_;

  // The state being expanded: its values by name (kNone for unset) and the
  // lines typed to reach it.
  std::vector<std::uint32_t> fromValues_;
  std::size_t fromDepth_ = 0;
  // The variables of the last play: what differs from the parent (the
  // numbers kNone while their text is new), and its values by name.
  std::vector<Change> probe_;
  std::vector<std::pair<std::string_view, std::string_view>> probeText_;
  // The names the s: directives of the play set, as often as they did.
  std::vector<std::string> setNames_;
  std::size_t setCount_ = 0;
  std::vector<std::uint32_t> probeValues_;
  std::size_t probeSet_ = 0;  // names set in probeValues_ but "remainder"
  bool probed_ = false;       // the probe is of the last play
  // The state whose variables the session holds between plays, or kNone,
  // and their values by name.
  std::uint32_t holding_ = kNone;
  std::vector<std::uint32_t> heldValues_;
  std::vector<std::uint32_t> marks_;  // by name: the mark of the last walk that met it
  std::uint32_t mark_ = 0;

  std::pair<std::uint32_t, const Step*> playing_{0, nullptr};  // the step tryStep plays
  std::uint64_t tried_ = 0;
  std::uint64_t valueBytesCopied_ = 0;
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
      buffer_(source_), remainderName_(names_.add(kRemainder)) {
  source_.pausing = &watcher_.pausing;
  watcher_.onVariableSet = [this](std::string_view name) {
    if (setCount_ == setNames_.size()) setNames_.emplace_back();
    setNames_[setCount_++].assign(name.data(), name.size());
  };
  // The answers a question may get; one that no condition tests when the
  // game compares with nothing.
  for (const std::string& answer : vocabulary_.answers) answers_.push_back(&answer);
  if (answers_.empty() && !vocabulary_.commands.empty()) {
    answers_.push_back(&vocabulary_.commands[0]);
  }
  if (answers_.empty()) answers_.push_back(nullptr);
}

std::size_t StateSearch::stateBytes() const {
  return states_.capacity() * sizeof(State) + changes_.capacity() * sizeof(Change) +
         ways_.capacity() + table_.capacity() * sizeof(std::uint32_t);
}

std::size_t StateSearch::sharedBytes() const {
  // A node of a map: its value, links and the allocator's bookkeeping.
  constexpr std::size_t kNodeBytes = 48;
  return names_.bytes() + values_.bytes() + steps_.capacity() * sizeof(Step) +
         stepNumbers_.size() * (sizeof(Step) + kNodeBytes) +
         stepNumbers_.bucket_count() * sizeof(void*) +
         (endingStates_.size() + endingOf_.size()) * kNodeBytes +
         runaways_.size() * (sizeof(Runaway) + kNodeBytes + 32) + groups_.bytes();
}

Session& StateSearch::session() {
  if (session_ == nullptr || session_->console.inputEnded()) {
    session_ = std::make_unique<Session>(in_, exploration_.out, err_, exploration_.game);
    session_->observer = &watcher_;
    holding_ = kNone;
  }
  return *session_;
}

void StateSearch::hold(std::uint32_t id) {
  if (holding_ == id) return;
  VariableTable& variables = session().variables;
  const auto valueOf = [](const std::vector<std::uint32_t>& values, std::uint32_t name) {
    return name < values.size() ? values[name] : kNone;
  };
  bool held = holding_ != kNone;
  for (std::uint32_t name = 0; held && name < names_.size(); ++name) {
    const std::uint32_t value = valueOf(fromValues_, name);
    if (value == valueOf(heldValues_, name)) continue;
    if (value == kNone) {
      variables.erase(names_.at(name));
    } else if (name == remainderName_) {
      variables.assign(kRemainder, values_.at(value));
    } else {
      held = variables.set(names_.at(name), values_.at(value));
    }
    if (value != kNone) valueBytesCopied_ += values_.at(value).size();
  }
  if (!held) {
    VariableTable fresh;
    for (std::uint32_t name = 0; name < fromValues_.size(); ++name) {
      const std::uint32_t value = fromValues_[name];
      if (value == kNone || name == remainderName_) continue;
      fresh.set(names_.at(name), values_.at(value));
      valueBytesCopied_ += values_.at(value).size();
    }
    if (valueOf(fromValues_, remainderName_) != kNone) {
      fresh.assign(kRemainder, values_.at(fromValues_[remainderName_]));
    }
    variables = std::move(fresh);
  }
  heldValues_ = fromValues_;
  holding_ = id;
}

std::uint32_t StateSearch::tryStep(std::uint32_t parent, Step* step) {
  const bool start = step->command == kNone;
  buffer_.reset();
  in_.clear();
  Session& session = this->session();
  if (start) {
    session.variables = VariableTable();
    holding_ = kNone;
  } else {
    hold(parent);
  }
  session.running = true;
  probed_ = false;
  setCount_ = 0;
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
  const std::size_t depth = fromDepth_ + 1 + step->reads;
  for (Bound bound : watcher_.bounds) {
    Runaway& seen = runaways_[{bound, step->command}];
    if (seen.times++ == 0 || depth < seen.depth) {
      seen.from = parent;
      seen.step = *step;
      seen.depth = depth;
    }
  }
  const std::uint32_t to = reach(session, parent, *step);
  // The next play from parent starts from the variables put back; a play
  // that ended the game was not compared with its parent yet.
  if (!probed_ && !session.console.inputEnded()) probe(session.variables);
  if (!putBack(&session.variables)) holding_ = kNone;
  return to;
}

bool StateSearch::putBack(VariableTable* variables) {
  if (!probed_) return false;
  for (std::size_t i = 0; i < probe_.size(); ++i) {
    const std::uint32_t name = probe_[i].name;
    const std::uint32_t before =
        name != StringPool::kNone && name < fromValues_.size() ? fromValues_[name] : kNone;
    if (before == kNone) {
      variables->erase(probeText_[i].first);  // a name the play added
    } else if (name == remainderName_) {
      variables->assign(kRemainder, values_.at(before));
    } else if (!variables->set(probeText_[i].first, values_.at(before))) {
      return false;
    }
  }
  return true;
}

bool StateSearch::probe(const VariableTable& variables) {
  probe_.clear();
  probeText_.clear();
  probeValues_ = fromValues_;
  bool known = true;
  // Only the names the play set can differ from its parent, and "remainder",
  // which every chosen action sets.
  const std::uint32_t mark = newMark();
  const auto note = [&](std::string_view setName) {
    const auto entry = variables.entries().find(setName);
    if (entry == variables.entries().end()) return;  // refused the memory
    const std::string& name = entry->first;
    const std::string& value = entry->second;
    const std::uint32_t id = names_.find(name);
    if (id != StringPool::kNone) {
      if (marks_[id] == mark) return;
      marks_[id] = mark;
      const std::uint32_t before = id < fromValues_.size() ? fromValues_[id] : kNone;
      if (before != kNone && values_.at(before) == value) return;
    } else {
      for (const auto& [noted, unused] : probeText_) {
        if (noted == name) return;
      }
    }
    const Change change{id, values_.find(value)};
    // "remainder" is no part of what makes a state.
    known = known && change.name != StringPool::kNone &&
            (change.value != StringPool::kNone || change.name == remainderName_);
    probe_.push_back(change);
    probeText_.emplace_back(name, value);
  };
  for (std::size_t i = 0; i < setCount_; ++i) note(setNames_[i]);
  note(kRemainder);
  probed_ = true;
  if (!known) return false;
  for (const Change& change : probe_) {
    if (change.name >= probeValues_.size()) probeValues_.resize(change.name + 1, kNone);
    probeValues_[change.name] = change.value;
  }
  probeSet_ = 0;
  for (std::uint32_t name = 0; name < probeValues_.size(); ++name) {
    if (probeValues_[name] != kNone && name != remainderName_) ++probeSet_;
  }
  return true;
}

std::uint32_t StateSearch::newMark() {
  if (marks_.size() < names_.size()) marks_.resize(names_.size(), 0);
  if (++mark_ == 0) {
    std::fill(marks_.begin(), marks_.end(), 0);
    mark_ = 1;
  }
  return mark_;
}

bool StateSearch::holdsProbe(std::uint32_t id) {
  // The latest change of each name on the way up is the state's value.
  const std::uint32_t mark = newMark();
  std::size_t set = 0;
  for (std::uint32_t at = id;; at = states_[at].parent) {
    for (std::uint32_t i = states_[at].changes, end = changesEnd(at); i < end; ++i) {
      const Change& change = changes_[i];
      if (change.name == remainderName_ || marks_[change.name] == mark) continue;
      marks_[change.name] = mark;
      if (change.name >= probeValues_.size() || probeValues_[change.name] != change.value) {
        return false;
      }
      ++set;
    }
    if (at == 0) break;
  }
  return set == probeSet_;
}

std::uint32_t StateSearch::findProbe(std::uint32_t hash) {
  if (table_.empty()) return kNone;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t id = table_[at];
    if (id == kNone) return kNone;
    if (states_[id].hash == hash && holdsProbe(id)) return id;
  }
}

void StateSearch::place(std::uint32_t id) {
  const std::size_t mask = table_.size() - 1;
  std::size_t at = states_[id].hash & mask;
  while (table_[at] != kNone) at = (at + 1) & mask;
  table_[at] = id;
}

void StateSearch::index(std::uint32_t id) {
  // Kept at most three quarters full, so that a search ends soon.
  if ((indexed_ + 1) * 4 > table_.size() * 3) {
    const std::vector<std::uint32_t> old = std::move(table_);
    table_.assign(std::max<std::size_t>(16, old.size() * 2), kNone);
    for (std::uint32_t other : old) {
      if (other != kNone) place(other);
    }
  }
  place(id);
  ++indexed_;
}

std::uint32_t StateSearch::stepNumber(const Step& step) {
  const auto [it, added] = stepNumbers_.emplace(step, static_cast<std::uint32_t>(steps_.size()));
  if (added) steps_.push_back(step);
  return it->second;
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
  std::uint32_t hash = states_.empty() ? 0 : states_[parent].hash;
  // The parts of the names a step changed, as the parent had them.
  const auto changeHash = [&](const Change& change) {
    if (change.name == remainderName_) return;
    const std::uint32_t old = change.name < fromValues_.size() ? fromValues_[change.name] : kNone;
    if (old != kNone) hash -= hashOf(change.name, old);
    hash += hashOf(change.name, change.value);
  };
  if (ending != nullptr) {
    if (const auto it = endingStates_.find(ending); it != endingStates_.end()) return it->second;
  } else if (probe(session.variables)) {
    for (const Change& change : probe_) changeHash(change);
    if (const std::uint32_t id = findProbe(hash); id != kNone) return id;
  }
  if (states_.size() >= options_.maxStates || states_.size() >= kNone) {
    statesCapped_ = true;
    return kNone;
  }
  const auto id = static_cast<std::uint32_t>(states_.size());
  State state{parent, stepNumber(step), static_cast<std::uint32_t>(changes_.size()), kNone, 0};
  if (ending != nullptr) {
    endingStates_.emplace(ending, id);
    endingOf_.emplace(id, ending);
    states_.push_back(state);
  } else {
    hash = states_.empty() ? 0 : states_[parent].hash;
    for (std::size_t i = 0; i < probe_.size(); ++i) {
      Change& change = probe_[i];
      if (change.name == StringPool::kNone) change.name = names_.add(probeText_[i].first);
      if (change.value == StringPool::kNone) change.value = values_.add(probeText_[i].second);
      changeHash(change);
      changes_.push_back(change);
    }
    state.hash = hash;
    states_.push_back(state);
    index(id);
  }
  if (held() > options_.maxMemory) memoryCapped_ = true;
  return id;
}

void StateSearch::valuesAt(std::uint32_t id) {
  fromValues_.assign(names_.size(), kNone);
  for (std::uint32_t at = id;; at = states_[at].parent) {
    for (std::uint32_t i = states_[at].changes, end = changesEnd(at); i < end; ++i) {
      std::uint32_t& value = fromValues_[changes_[i].name];
      if (value == kNone) value = changes_[i].value;
    }
    if (at == 0) break;
  }
}

std::size_t StateSearch::depthAt(std::uint32_t id) const {
  std::size_t depth = 0;
  for (std::uint32_t at = id;; at = states_[at].parent) {
    const Step& step = steps_[states_[at].step];
    depth += step.reads + (step.command == kNone ? 0 : 1);
    if (at == 0) return depth;
  }
}

namespace {

// Differences of ways, written as LEB128: seven bits a byte, low first.
void putNumber(std::uint32_t n, std::vector<std::uint8_t>* bytes) {
  for (; n >= 0x80; n >>= 7) bytes->push_back(static_cast<std::uint8_t>(n | 0x80));
  bytes->push_back(static_cast<std::uint8_t>(n));
}

std::uint32_t getNumber(const std::uint8_t** at) {
  std::uint32_t n = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *(*at)++;
    n |= std::uint32_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) return n;
  }
}

}  // namespace

void StateSearch::keepWays(std::uint32_t id, const std::vector<std::uint32_t>& next) {
  // The children, added while id was expanded, come last in next and are
  // found again by their parent. The others are kept: the first as its
  // distance from id (even up, odd down), each after it as the gap from the
  // one before.
  states_[id].ways = static_cast<std::uint32_t>(ways_.size());
  const std::uint32_t firstChild = firstChildOf(id);
  const auto others = std::lower_bound(next.begin(), next.end(), firstChild);
  putNumber(static_cast<std::uint32_t>(others - next.begin()), &ways_);
  std::uint32_t before = id;
  for (auto it = next.begin(); it != others; ++it) {
    const std::uint32_t to = *it;
    if (it == next.begin()) {
      putNumber(to >= id ? 2 * (to - id) : 2 * (id - to) - 1, &ways_);
    } else {
      putNumber(to - before - 1, &ways_);
    }
    before = to;
  }
}

void StateSearch::next(std::uint32_t id, std::vector<std::uint32_t>* to) const {
  to->clear();
  if (states_[id].ways == kNone) return;
  const std::uint8_t* at = ways_.data() + states_[id].ways;
  const std::uint32_t count = getNumber(&at);
  std::uint32_t before = id;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t n = getNumber(&at);
    if (i == 0) {
      before = (n & 1) == 0 ? id + n / 2 : id - (n + 1) / 2;
    } else {
      before += n + 1;
    }
    to->push_back(before);
  }
  const auto last = static_cast<std::uint32_t>(states_.size());
  for (std::uint32_t child = firstChildOf(id); child < last && states_[child].parent == id;
       ++child) {
    to->push_back(child);
  }
}

std::uint32_t StateSearch::firstChildOf(std::uint32_t id) const {
  // States are expanded in order, so their parents stand in order.
  const auto it = std::partition_point(states_.begin() + 1, states_.end(),
                                       [id](const State& state) { return state.parent < id; });
  return static_cast<std::uint32_t>(it - states_.begin());
}

void StateSearch::expand(std::uint32_t id) {
  valuesAt(id);
  fromDepth_ = depthAt(id);
  hold(id);
  std::vector<std::uint32_t> next;
  std::vector<std::uint32_t> asked;  // commands that asked a question
  std::size_t tried = 0;
  groups_.group(session_->variables);
  outcomes_.clear();
  const std::uint64_t valueBytes = session_->variables.bytes();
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
      to = tryStep(id, &step);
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
  keepWays(id, next);
  if (held() > options_.maxMemory) memoryCapped_ = true;
}

void StateSearch::run() {
  Step start{kNone, 0, 0, 0};
  fromValues_.assign(names_.size(), kNone);
  tryStep(0, &start);
  if (states_.empty()) return;  // --max-states 0
  for (std::uint32_t id = 0; id < states_.size() && !stopped(); ++id) {
    if (playing(id)) expand(id);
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
    steps.push_back(&steps_[states_[at].step]);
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
  for (const auto& [id, ending] : endingOf_) ends.push_back(id);
  std::sort(ends.begin(), ends.end(), [&](std::uint32_t a, std::uint32_t b) {
    return endingAt(a)->getOffsetStart() < endingAt(b)->getOffsetStart();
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
  report->memory = SearchMemory{search.size(), search.stateBytes(), search.sharedBytes(),
                                search.valueBytesCopied()};
  report->text += search.summary() + vocabularyNotes(exploration.vocabulary);
  const std::vector<std::uint32_t> ends = search.endings();
  // A search cut short says only what it did not reach; a whole one that
  // reaches no ending has found a game that cannot end but by its input.
  if (ends.empty()) {
    report->text += search.whole() ? "ending: none reachable\n" : "ending: none reached\n";
    if (search.whole()) report->problems = true;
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
  exploration.reportPlays(report, "", reached, search.whole());
  const bool goals = exploration.hasGoals();
  report->text += softLockLines(exploration, search, goals ? wins : ends, goals, report);
  exploration.reportRunaways(report, "", search.runaways());
}

}  // namespace thicket::testrun
