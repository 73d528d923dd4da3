#include "testrun/state_search.h"

#include <algorithm>
#include <cstdint>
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

// States expanded at once on the jobs before what they reached is taken in,
// in the order of the states.
constexpr std::size_t kStatesPerRound = 256;

constexpr std::uint32_t kNone = UINT32_MAX;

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

// What one step typed: a command of the vocabulary (kNone at the start)
// and the same answer to each question it asked.
struct Step {
  std::uint32_t command;  // in the vocabulary's commands, or kNone
  std::uint32_t answer;   // in the search's answers
  std::uint32_t reads;    // lines read after the command
  std::uint32_t pauses;   // which of those were for a pause (StepLines::pausedAt)
  bool operator==(const Step& o) const {
    return command == o.command && answer == o.answer && reads == o.reads && pauses == o.pauses;
  }
};
struct StepHash {
  std::size_t operator()(const Step& step) const {
    return (std::size_t{step.command} * 0x9e3779b97f4a7c15ULL) ^
           (std::size_t{step.answer} << 40) ^ (std::size_t{step.reads} << 20) ^ step.pauses;
  }
};

// A variable that a step set: its name and its value by their numbers in
// the pools (kNone while the text is new to them).
struct Change {
  std::uint32_t name;
  std::uint32_t value;
};

struct State {
  std::uint32_t parent;   // the state it was first reached from; the start's is itself
  std::uint32_t step;     // in the steps: typed from the parent to reach it
  std::uint32_t changes;  // its first change; the next state's first ends them
  std::uint32_t ways;     // where its other ways begin; kNone before it is expanded
  std::uint32_t hash;     // of its variables but "remainder": the sum of hashOf
};

// One variable's part of a state's hash. A sum of parts, the hash of a
// state follows from its parent's and the changes of its step.
std::uint32_t hashOf(std::uint32_t name, std::uint32_t value) {
  std::uint64_t hash = (std::uint64_t{name} << 32 | value) * 0xff51afd7ed558ccdULL;
  hash ^= hash >> 29;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  return static_cast<std::uint32_t>(hash >> 32);
}

// One thread's scratch for finding a state by its variables.
struct Probe {
  std::vector<std::uint32_t> values;  // by name, the variables sought (kNone: unset)
  std::size_t set = 0;                // names set among them but "remainder"
  std::vector<std::uint32_t> marks;   // by name: the mark of the last walk that met it
  std::uint32_t mark = 0;

  // Sets values to from with changes made, and counts set.
  void fill(const std::vector<std::uint32_t>& from, const Change* changes, std::size_t count,
            std::uint32_t remainderName) {
    values = from;
    for (std::size_t i = 0; i < count; ++i) {
      if (changes[i].name >= values.size()) values.resize(changes[i].name + 1, kNone);
      values[changes[i].name] = changes[i].value;
    }
    set = 0;
    for (std::uint32_t name = 0; name < values.size(); ++name) {
      if (values[name] != kNone && name != remainderName) ++set;
    }
  }
  // A new mark for marks, which covers names names.
  std::uint32_t newMark(std::size_t names) {
    if (marks.size() < names) marks.resize(names, 0);
    if (++mark == 0) {
      std::fill(marks.begin(), marks.end(), 0);
      mark = 1;
    }
    return mark;
  }
};

// The states of the search and what they share: each state keeps the step
// that first reached it from its parent and the variables that step
// changed, "remainder" among them, as numbers in StringPools that all states
// share: a few numbers a state, whatever the game's values. Its variables
// are found again by walking up to the start. The jobs only read it while
// they expand; the search adds to it between.
struct Store {
  StringPool names;
  StringPool values;
  std::uint32_t remainderName = names.add(kRemainder);
  std::vector<Step> steps;
  std::unordered_map<Step, std::uint32_t, StepHash> stepNumbers;
  std::vector<State> states;
  std::vector<Change> changes;
  std::vector<std::uint32_t> table;  // states by hash, open addressed; kNone is empty
  std::size_t indexed = 0;           // states in table

  // Where the changes of state at end.
  std::uint32_t changesEnd(std::uint32_t at) const {
    return at + 1 < states.size() ? states[at + 1].changes
                                  : static_cast<std::uint32_t>(changes.size());
  }
  // Fills *values, by name, with the values of state id as it was first
  // reached.
  void valuesAt(std::uint32_t id, std::vector<std::uint32_t>* values) const {
    values->assign(names.size(), kNone);
    for (std::uint32_t at = id;; at = states[at].parent) {
      for (std::uint32_t i = states[at].changes, end = changesEnd(at); i < end; ++i) {
        std::uint32_t& value = (*values)[changes[i].name];
        if (value == kNone) value = changes[i].value;
      }
      if (at == 0) break;
    }
  }
  // The lines typed from the start to reach state id.
  std::size_t depthAt(std::uint32_t id) const {
    std::size_t depth = 0;
    for (std::uint32_t at = id;; at = states[at].parent) {
      const Step& step = steps[states[at].step];
      depth += step.reads + (step.command == kNone ? 0 : 1);
      if (at == 0) return depth;
    }
  }
  // Whether state id holds the variables of probe.
  bool holds(std::uint32_t id, Probe& probe) const {
    // The latest change of each name on the way up is the state's value.
    const std::uint32_t mark = probe.newMark(names.size());
    std::size_t set = 0;
    for (std::uint32_t at = id;; at = states[at].parent) {
      for (std::uint32_t i = states[at].changes, end = changesEnd(at); i < end; ++i) {
        const Change& change = changes[i];
        if (change.name == remainderName || probe.marks[change.name] == mark) continue;
        probe.marks[change.name] = mark;
        if (change.name >= probe.values.size() || probe.values[change.name] != change.value) {
          return false;
        }
        ++set;
      }
      if (at == 0) break;
    }
    return set == probe.set;
  }
  // The state kept whose variables are probe's, or kNone.
  std::uint32_t find(std::uint32_t hash, Probe& probe) const {
    if (table.empty()) return kNone;
    const std::size_t mask = table.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint32_t id = table[at];
      if (id == kNone) return kNone;
      if (states[id].hash == hash && holds(id, probe)) return id;
    }
  }
  // The hash of parent's variables, whose values are from, after changes.
  std::uint32_t hashAfter(std::uint32_t parent, const std::vector<std::uint32_t>& from,
                          const Change* changes, std::size_t count) const {
    std::uint32_t hash = states.empty() ? 0 : states[parent].hash;
    for (std::size_t i = 0; i < count; ++i) {
      const Change& change = changes[i];
      if (change.name == remainderName) continue;
      const std::uint32_t old = change.name < from.size() ? from[change.name] : kNone;
      if (old != kNone) hash -= hashOf(change.name, old);
      hash += hashOf(change.name, change.value);
    }
    return hash;
  }
  // Keeps id in the index of states by their variables.
  void index(std::uint32_t id) {
    // Kept at most three quarters full, so that a search ends soon.
    if ((indexed + 1) * 4 > table.size() * 3) {
      const std::vector<std::uint32_t> old = std::move(table);
      table.assign(std::max<std::size_t>(16, old.size() * 2), kNone);
      for (std::uint32_t other : old) {
        if (other != kNone) place(other);
      }
    }
    place(id);
    ++indexed;
  }
  // Puts id in the first free slot of table from its hash on.
  void place(std::uint32_t id) {
    const std::size_t mask = table.size() - 1;
    std::size_t at = states[id].hash & mask;
    while (table[at] != kNone) at = (at + 1) & mask;
    table[at] = id;
  }
  // The number of step in steps, kept if new.
  std::uint32_t stepNumber(const Step& step) {
    const auto [it, added] = stepNumbers.emplace(step, static_cast<std::uint32_t>(steps.size()));
    if (added) steps.push_back(step);
    return it->second;
  }
};

// What a job found when it tried one line from a state, for the search to
// take in: the step as typed, and where it led.
struct Attempt {
  enum class Kind : std::uint8_t {
    kUnanswered,  // it asked more than its answers: no walkthrough goes on
    kEnding,      // it ended the game at ending
    kFound,       // it reached the state found, kept before the round
    kNew,         // it reached variables not found before the round: its changes
  };
  Step step;
  Kind kind = Kind::kNew;
  // The attempt of the same state whose play stands for this one, which
  // was not played; kNone when it was.
  std::uint32_t shared = kNone;
  std::uint32_t found = kNone;
  const GameNode* ending = nullptr;
  // Where its changes, its bounds met, its log and its output texts end in
  // the record; each begins where the attempt's before it ends.
  std::uint32_t changesEnd = 0;
  std::uint32_t boundsEnd = 0;
  std::size_t logEnd = 0;
  std::uint32_t outputsEnd = 0;
};

// A text in which a job's output checks found a problem new to them, to be
// checked again in the order of the search; with the reads of the step so
// far.
struct OutputSeen {
  const GameNode* action;
  std::string text;
  VariableTable variables;
  std::uint32_t reads;
  std::uint32_t pauses;
};

// What a job found from one state, in the order the lines were tried.
struct StateRecord {
  std::uint32_t id = 0;
  unsigned job = 0;
  std::size_t logBegin = 0;  // in the job's log: the grouping's tests, then each attempt's
  std::size_t groupedEnd = 0;
  bool crowded = false;  // more lines than kMaxLinesPerState
  std::vector<Attempt> attempts;
  std::vector<Change> changes;
  // For each change, its name and its value when they are new to the pools.
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<Bound> bounds;
  std::vector<OutputSeen> outputs;

  void clear(std::uint32_t state, unsigned by) {
    id = state;
    job = by;
    crowded = false;
    attempts.clear();
    changes.clear();
    texts.clear();
    bounds.clear();
    outputs.clear();
  }
};

// Expands states on one job. Every step plays in one session of its own,
// made again only when its input has ended, so that its tables and scratch
// keep their storage; its variables are moved from state to state by
// setting the names whose values differ, and a play is compared with its
// parent through the names its s: directives set, so that a line costs what
// it changes, not the size of every value. What a play ran and printed goes
// to a log and a record, for the search to take in in order.
class Expander {
 public:
  Expander(Exploration& exploration, const Store& store,
           const std::vector<const std::string*>& answers);
  Expander(const Expander&) = delete;
  Expander& operator=(const Expander&) = delete;

  // Plays the "start" action into record.
  void start(StateRecord* record);
  // Tries each line from state id, as far as kMaxLinesPerState allows,
  // into record.
  void expand(std::uint32_t id, StateRecord* record);

  PlayLog& log() { return log_; }
  std::size_t rememberedBytes() const { return groups_.bytes(); }
  std::uint64_t valueBytesCopied() const { return valueBytesCopied_; }

 private:
  // What a leader's play gave, for the lines that it plays for.
  struct Outcome {
    std::uint32_t attempt;  // in the record
    std::uint32_t reads;
    std::uint32_t pauses;
    std::uint64_t lineSpent;  // the work of the leader's line
  };

  // The session that plays, made again when its input has ended.
  Session& session();
  // Makes the session's variables those of state id, whose values are
  // fromValues_: by setting the names whose values differ from those of the
  // state it holds, or all anew.
  void hold(std::uint32_t id);
  // Plays attempt's step from parent and notes where it led.
  void play(std::uint32_t parent, Attempt* attempt);
  // Notes where the play from parent in session led.
  void note(const Session& session, std::uint32_t parent, Attempt* attempt);
  // Notes in probe_ what variables differ from fromValues_ (a value changed
  // or a name added) among the names the play set and "remainder"; false
  // when a name or a value is new to the pools, so that no state kept holds
  // the same.
  bool probe(const VariableTable& variables);
  // Sets again in variables the values that the last play changed, as
  // fromValues_ has them; false when that cannot make them the same.
  bool putBack(VariableTable* variables);

  Exploration& exploration_;
  const Store& store_;
  const Vocabulary& vocabulary_;
  const std::vector<const std::string*>& answers_;
  NullBuffer null_;
  std::ostream out_{&null_};
  PlayLog log_;
  Watcher watcher_;
  OutputChecks checks_;  // what is new to this job
  LineGroups groups_;
  std::unordered_map<std::uint64_t, Outcome> outcomes_;  // by leader and answer
  StepLines source_;
  LineBuffer buffer_{source_};
  std::istream in_{&buffer_};
  std::unique_ptr<Session> session_;
  StateRecord* record_ = nullptr;  // being filled

  // The values by name of the state being expanded.
  std::vector<std::uint32_t> fromValues_;
  // The variables of the last play that differ from the parent (the numbers
  // kNone while their text is new), and their texts.
  std::vector<Change> probe_;
  std::vector<std::pair<std::string_view, std::string_view>> probeText_;
  bool probed_ = false;  // the probe is of the last play
  // The names the s: directives of the play set, as often as they did.
  std::vector<std::string> setNames_;
  std::size_t setCount_ = 0;
  Probe found_;
  std::vector<std::uint32_t> asked_;  // commands that asked a question
  // The state whose variables the session holds between plays, or kNone,
  // and their values by name.
  std::uint32_t holding_ = kNone;
  std::vector<std::uint32_t> heldValues_;
  std::uint64_t valueBytesCopied_ = 0;
};

Expander::Expander(Exploration& exploration, const Store& store,
                   const std::vector<const std::string*>& answers)
    : exploration_(exploration), store_(store), vocabulary_(exploration.vocabulary),
      answers_(answers), log_(exploration.tree), watcher_(log_), checks_(exploration.document),
      groups_(exploration.tree, exploration.synonyms, exploration.vocabulary.commands,
              overlaysOf(exploration.coverage), watcher_) {
  source_.pausing = &watcher_.pausing;
  // What a remembered grouping tests goes to the log at once.
  groups_.onTestsAgain = [this](const OverlayRef& overlay, bool active, std::uint32_t times) {
    log_.overlayTested(overlay, active, times);
  };
  watcher_.checks = &checks_;
  watcher_.where = [] { return std::string(); };
  watcher_.onNewProblem = [this](const GameNode& action, std::string_view text,
                                 const VariableTable& variables) {
    record_->outputs.push_back(OutputSeen{&action, std::string(text), variables,
                                          static_cast<std::uint32_t>(source_.reads),
                                          source_.pauses});
  };
  watcher_.onVariableSet = [this](std::string_view name) {
    if (setCount_ == setNames_.size()) setNames_.emplace_back();
    setNames_[setCount_++].assign(name.data(), name.size());
  };
}

Session& Expander::session() {
  if (session_ == nullptr || session_->console.inputEnded()) {
    session_ = std::make_unique<Session>(in_, out_, out_, exploration_.game);
    session_->observer = &watcher_;
    holding_ = kNone;
  }
  return *session_;
}

void Expander::hold(std::uint32_t id) {
  if (holding_ == id) return;
  VariableTable& variables = session().variables;
  const auto valueOf = [](const std::vector<std::uint32_t>& values, std::uint32_t name) {
    return name < values.size() ? values[name] : kNone;
  };
  const StringPool& names = store_.names;
  const StringPool& values = store_.values;
  bool held = holding_ != kNone;
  for (std::uint32_t name = 0; held && name < names.size(); ++name) {
    const std::uint32_t value = valueOf(fromValues_, name);
    if (value == valueOf(heldValues_, name)) continue;
    if (value == kNone) {
      variables.erase(names.at(name));
    } else if (name == store_.remainderName) {
      variables.assign(kRemainder, values.at(value));
    } else {
      held = variables.set(names.at(name), values.at(value));
    }
    if (value != kNone) valueBytesCopied_ += values.at(value).size();
  }
  if (!held) {
    VariableTable fresh;
    for (std::uint32_t name = 0; name < fromValues_.size(); ++name) {
      const std::uint32_t value = fromValues_[name];
      if (value == kNone || name == store_.remainderName) continue;
      fresh.set(names.at(name), values.at(value));
      valueBytesCopied_ += values.at(value).size();
    }
    if (valueOf(fromValues_, store_.remainderName) != kNone) {
      fresh.assign(kRemainder, values.at(fromValues_[store_.remainderName]));
    }
    variables = std::move(fresh);
  }
  heldValues_ = fromValues_;
  holding_ = id;
}

void Expander::start(StateRecord* record) {
  record_ = record;
  fromValues_.assign(store_.names.size(), kNone);
  record->logBegin = log_.size();
  record->groupedEnd = log_.size();
  Attempt& attempt = record->attempts.emplace_back();
  attempt.step = Step{kNone, 0, 0, 0};
  play(0, &attempt);
  attempt.changesEnd = static_cast<std::uint32_t>(record->changes.size());
  attempt.boundsEnd = static_cast<std::uint32_t>(record->bounds.size());
  attempt.logEnd = log_.size();
  attempt.outputsEnd = static_cast<std::uint32_t>(record->outputs.size());
}

void Expander::play(std::uint32_t parent, Attempt* attempt) {
  Step& step = attempt->step;
  const bool start = step.command == kNone;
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
  source_.start(start ? nullptr : &vocabulary_.commands[step.command], answers_[step.answer]);
  if (start) {
    startGame(session);
  } else if (playLine(session) && !session.running) {
    // As in thicket, the game's closing action runs after the ending.
    endGame(session);
  }
  step.reads = static_cast<std::uint32_t>(source_.reads);
  step.pauses = source_.pauses;
  note(session, parent, attempt);
  if (start) return;
  record_->bounds.insert(record_->bounds.end(), watcher_.bounds.begin(), watcher_.bounds.end());
  // The next play from parent starts from the variables put back; a play
  // that ended the game was not compared with its parent yet.
  if (!probed_ && !session.console.inputEnded()) probe(session.variables);
  if (!putBack(&session.variables)) holding_ = kNone;
}

void Expander::note(const Session& session, std::uint32_t parent, Attempt* attempt) {
  // A line that asked more than its answers: thicket would read the next
  // line of the walkthrough as one more answer, so no walkthrough goes on.
  if (session.console.inputEnded()) {
    attempt->kind = Attempt::Kind::kUnanswered;
    return;
  }
  if (!session.running) {
    attempt->kind = Attempt::Kind::kEnding;
    attempt->ending = watcher_.ending;
    if (attempt->ending != nullptr) return;
  }
  attempt->kind = Attempt::Kind::kNew;
  if (probe(session.variables)) {
    const std::uint32_t hash =
        store_.hashAfter(parent, fromValues_, probe_.data(), probe_.size());
    found_.fill(fromValues_, probe_.data(), probe_.size(), store_.remainderName);
    const std::uint32_t id = store_.find(hash, found_);
    if (id != kNone) {
      attempt->kind = Attempt::Kind::kFound;
      attempt->found = id;
      return;
    }
  }
  for (std::size_t i = 0; i < probe_.size(); ++i) {
    record_->changes.push_back(probe_[i]);
    record_->texts.emplace_back(
        probe_[i].name == kNone ? std::string(probeText_[i].first) : std::string(),
        probe_[i].value == kNone ? std::string(probeText_[i].second) : std::string());
  }
}

bool Expander::putBack(VariableTable* variables) {
  if (!probed_) return false;
  for (std::size_t i = 0; i < probe_.size(); ++i) {
    const std::uint32_t name = probe_[i].name;
    const std::uint32_t before =
        name != kNone && name < fromValues_.size() ? fromValues_[name] : kNone;
    if (before == kNone) {
      variables->erase(probeText_[i].first);  // a name the play added
    } else if (name == store_.remainderName) {
      variables->assign(kRemainder, store_.values.at(before));
    } else if (!variables->set(probeText_[i].first, store_.values.at(before))) {
      return false;
    }
  }
  return true;
}

bool Expander::probe(const VariableTable& variables) {
  probe_.clear();
  probeText_.clear();
  bool known = true;
  // Only the names the play set can differ from its parent, and "remainder",
  // which every chosen action sets.
  const std::uint32_t mark = found_.newMark(store_.names.size());
  const auto note = [&](std::string_view setName) {
    const auto entry = variables.entries().find(setName);
    if (entry == variables.entries().end()) return;  // refused the memory
    const std::string& name = entry->first;
    const std::string& value = entry->second;
    const std::uint32_t id = store_.names.find(name);
    if (id != StringPool::kNone) {
      if (found_.marks[id] == mark) return;
      found_.marks[id] = mark;
      const std::uint32_t before = id < fromValues_.size() ? fromValues_[id] : kNone;
      if (before != kNone && store_.values.at(before) == value) return;
    } else {
      for (const auto& [noted, unused] : probeText_) {
        if (noted == name) return;
      }
    }
    const Change change{id, store_.values.find(value)};
    // "remainder" is no part of what makes a state.
    known = known && change.name != StringPool::kNone &&
            (change.value != StringPool::kNone || change.name == store_.remainderName);
    probe_.push_back(change);
    probeText_.emplace_back(name, value);
  };
  for (std::size_t i = 0; i < setCount_; ++i) note(setNames_[i]);
  note(kRemainder);
  probed_ = true;
  return known;
}

void Expander::expand(std::uint32_t id, StateRecord* record) {
  record_ = record;
  store_.valuesAt(id, &fromValues_);
  hold(id);
  asked_.clear();
  std::size_t tried = 0;
  record->logBegin = log_.size();
  groups_.group(session_->variables);
  record->groupedEnd = log_.size();
  outcomes_.clear();
  const std::uint64_t valueBytes = session_->variables.bytes();
  // Tries one line; false when no more are tried from here.
  const auto attempt = [&](std::uint32_t command, std::uint32_t answer) {
    if (tried == kMaxLinesPerState) {
      record->crowded = true;
      return false;
    }
    ++tried;
    const auto number = static_cast<std::uint32_t>(record->attempts.size());
    Attempt& attempt = record->attempts.emplace_back();
    attempt.step = Step{command, answer, 0, 0};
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
      attempt.shared = shared->second.attempt;
      attempt.step.reads = shared->second.reads;
      attempt.step.pauses = shared->second.pauses;
    } else {
      play(id, &attempt);
      // A leader's play that met no bound stands for the lines after it.
      if (leader == command && attempt.kind != Attempt::Kind::kUnanswered &&
          watcher_.bounds.empty() && cost != LineGroups::kUnshared) {
        outcomes_.emplace(key, Outcome{number, attempt.step.reads, attempt.step.pauses,
                                       watcher_.lineSpent});
      }
    }
    attempt.changesEnd = static_cast<std::uint32_t>(record->changes.size());
    attempt.boundsEnd = static_cast<std::uint32_t>(record->bounds.size());
    attempt.logEnd = log_.size();
    attempt.outputsEnd = static_cast<std::uint32_t>(record->outputs.size());
    if (StepLines::answered(attempt.step.reads, attempt.step.pauses) && answer == 0) {
      asked_.push_back(command);
    }
    return true;
  };
  // Every command once with the first answer, then the other answers where
  // a question was asked, so that a cut at kMaxLinesPerState leaves out
  // answers before commands.
  bool going = true;
  for (std::uint32_t c = 0; going && c < vocabulary_.commands.size(); ++c) going = attempt(c, 0);
  for (std::uint32_t a = 1; going && a < answers_.size(); ++a) {
    for (std::size_t i = 0; going && i < asked_.size(); ++i) going = attempt(asked_[i], a);
  }
}

// The breadth-first search of every state, where a state is the variables
// but "remainder", which every chosen action sets anew. The states are
// expanded a round at a time on the jobs, each job reading the states kept
// before the round; then what each reached, ran and printed is taken in in
// the order of the states, as one job would have found it, so that the
// states' numbers, the report and where a bound stops the search are the
// same whatever the jobs. The search stops at the first bound it meets,
// and says which.
class StateSearch : public SearchedStates {
 public:
  StateSearch(Exploration& exploration, ExploreReport* report);

  // Searches from the "start" action until every state is expanded or a
  // bound stops it.
  void run();

  // The counts and the bounds met, a line each.
  std::string summary() const;
  // The states where the game ended, by the place of their e: in the file.
  std::vector<std::uint32_t> endings() const;
  const GameNode* endingAt(std::uint32_t id) const { return endingOf_.at(id); }
  // The lines typed from the start to reach state id.
  std::size_t depthAt(std::uint32_t id) const { return store_.depthAt(id); }
  // True when no bound cut the search short and the vocabulary was whole:
  // what it did not reach cannot be reached.
  bool whole() const {
    return !stopped() && !statesCapped_ && crowded_ == 0 && unanswered_ == 0 && !vocabulary_.cut;
  }
  // What the search held at its end, for measuring it.
  SearchMemory memory() const;

  std::uint32_t size() const override { return static_cast<std::uint32_t>(store_.states.size()); }
  void next(std::uint32_t id, std::vector<std::uint32_t>* to) const override;
  std::uint32_t parent(std::uint32_t id) const override { return store_.states[id].parent; }
  std::uint32_t line(std::uint32_t id) const override {
    return store_.steps[store_.states[id].step].command;
  }
  bool playing(std::uint32_t id) const override { return endingOf_.count(id) == 0; }
  // The command numbered line, as the vocabulary has it.
  const std::string& command(std::uint32_t line) const { return vocabulary_.commands[line]; }
  // Each line stopped by a bound; the first kMaxListed with the shortest
  // walkthrough that shows it.
  std::map<Problem, Shortest> runaways() const;
  // The lines that reach state id from the start.
  std::string walkthrough(std::uint32_t id) const;

 private:
  // A runaway seen at one command: how often, and its shortest way.
  struct Runaway {
    std::uint64_t times = 0;
    std::uint32_t from = 0;
    Step step{};
    std::size_t depth = 0;
  };

  // Takes in what a job found from the state of record (the start when
  // start), as the search would have found it there.
  void takeIn(const StateRecord& record, bool start);
  // The state that attempt number at of record led to from parent, added if
  // new; kNone when none is kept.
  std::uint32_t reach(const StateRecord& record, std::size_t at, std::uint32_t parent, bool start);
  // The first state whose parent is id or later; the start has none.
  std::uint32_t firstChildOf(std::uint32_t id) const;
  // Keeps the states that id reaches, sorted, but its children.
  void keepWays(std::uint32_t id, const std::vector<std::uint32_t>& next);
  // The bytes the search holds of states, their variables and the ways
  // between them: what --max-memory bounds.
  std::size_t stateBytes() const;
  std::size_t sharedBytes() const;
  std::size_t held() const { return stateBytes() + sharedBytes(); }
  std::string linesOf(const Step& step) const;
  bool stopped() const { return linesCapped_ || memoryCapped_; }

  Exploration& exploration_;
  ExploreReport* report_;
  const Vocabulary& vocabulary_;
  const ExploreOptions& options_;
  std::vector<const std::string*> answers_;
  Store store_;
  std::vector<std::unique_ptr<Expander>> jobs_;

  // The states that each expanded state reaches, but its children (the
  // states first reached from it, which stand in a row), in bytes:
  // their count, then each as a difference from the one before.
  std::vector<std::uint8_t> ways_;
  std::map<const GameNode*, std::uint32_t> endingStates_;
  std::map<std::uint32_t, const GameNode*> endingOf_;
  std::map<std::pair<Bound, std::uint32_t>, Runaway> runaways_;

  // The state being taken in: its values by name, once needed.
  std::vector<std::uint32_t> fromValues_;
  bool valuesLoaded_ = false;
  Probe probe_;
  std::vector<Change> changes_;         // of the attempt being reached
  std::vector<std::uint32_t> reached_;  // by attempt of the state taken in
  std::vector<std::uint32_t> next_;

  std::uint64_t tried_ = 0;
  std::uint64_t crowded_ = 0;    // states with more lines than kMaxLinesPerState
  std::uint64_t unanswered_ = 0; // plays that asked more than kMaxReadsPerStep questions
  bool statesCapped_ = false;
  bool linesCapped_ = false;
  bool memoryCapped_ = false;
};

StateSearch::StateSearch(Exploration& exploration, ExploreReport* report)
    : exploration_(exploration), report_(report), vocabulary_(exploration.vocabulary),
      options_(exploration.options) {
  // The answers a question may get; one that no condition tests when the
  // game compares with nothing.
  for (const std::string& answer : vocabulary_.answers) answers_.push_back(&answer);
  if (answers_.empty() && !vocabulary_.commands.empty()) {
    answers_.push_back(&vocabulary_.commands[0]);
  }
  if (answers_.empty()) answers_.push_back(nullptr);
  for (unsigned job = 0; job < std::max(1u, options_.jobs); ++job) {
    jobs_.push_back(std::make_unique<Expander>(exploration, store_, answers_));
  }
}

std::size_t StateSearch::stateBytes() const {
  return store_.states.capacity() * sizeof(State) + store_.changes.capacity() * sizeof(Change) +
         ways_.capacity() + store_.table.capacity() * sizeof(std::uint32_t);
}

std::size_t StateSearch::sharedBytes() const {
  // A node of a map: its value, links and the allocator's bookkeeping.
  constexpr std::size_t kNodeBytes = 48;
  return store_.names.bytes() + store_.values.bytes() + store_.steps.capacity() * sizeof(Step) +
         store_.stepNumbers.size() * (sizeof(Step) + kNodeBytes) +
         store_.stepNumbers.bucket_count() * sizeof(void*) +
         (endingStates_.size() + endingOf_.size()) * kNodeBytes +
         runaways_.size() * (sizeof(Runaway) + kNodeBytes + 32);
}

SearchMemory StateSearch::memory() const {
  SearchMemory memory{size(), stateBytes(), sharedBytes(), 0};
  for (const auto& job : jobs_) {
    memory.sharedBytes += job->rememberedBytes();
    memory.valueBytesCopied += job->valueBytesCopied();
  }
  return memory;
}

std::uint32_t StateSearch::reach(const StateRecord& record, std::size_t at,
                                 std::uint32_t parent, bool start) {
  const Attempt& attempt = record.attempts[at];
  switch (attempt.kind) {
    case Attempt::Kind::kUnanswered:
      ++unanswered_;
      return kNone;
    case Attempt::Kind::kFound:
      return attempt.found;
    case Attempt::Kind::kEnding:
      if (const auto it = endingStates_.find(attempt.ending); it != endingStates_.end()) {
        return it->second;
      }
      break;
    case Attempt::Kind::kNew:
      break;
  }
  const std::uint32_t begin = at == 0 ? 0 : record.attempts[at - 1].changesEnd;
  const std::uint32_t end = attempt.changesEnd;
  if (attempt.kind == Attempt::Kind::kNew) {
    if (!valuesLoaded_) {
      if (start) {
        fromValues_.assign(store_.names.size(), kNone);
      } else {
        store_.valuesAt(parent, &fromValues_);
      }
      valuesLoaded_ = true;
    }
    // A name or a value new to the pools when the job looked may have come
    // since, with a state that holds it.
    changes_.clear();
    bool known = true;
    for (std::uint32_t i = begin; i < end; ++i) {
      Change change = record.changes[i];
      if (change.name == kNone) change.name = store_.names.find(record.texts[i].first);
      if (change.value == kNone) change.value = store_.values.find(record.texts[i].second);
      known = known && change.name != kNone &&
              (change.value != kNone || change.name == store_.remainderName);
      changes_.push_back(change);
    }
    if (known) {
      const std::uint32_t hash =
          store_.hashAfter(parent, fromValues_, changes_.data(), changes_.size());
      probe_.fill(fromValues_, changes_.data(), changes_.size(), store_.remainderName);
      if (const std::uint32_t id = store_.find(hash, probe_); id != kNone) return id;
    }
  }
  if (store_.states.size() >= options_.maxStates || store_.states.size() >= kNone) {
    statesCapped_ = true;
    return kNone;
  }
  const auto id = static_cast<std::uint32_t>(store_.states.size());
  State state{parent, store_.stepNumber(attempt.step),
              static_cast<std::uint32_t>(store_.changes.size()), kNone, 0};
  if (attempt.kind == Attempt::Kind::kEnding) {
    endingStates_.emplace(attempt.ending, id);
    endingOf_.emplace(id, attempt.ending);
    store_.states.push_back(state);
  } else {
    for (std::uint32_t i = begin; i < end; ++i) {
      Change change = changes_[i - begin];
      if (change.name == kNone) change.name = store_.names.add(record.texts[i].first);
      if (change.value == kNone) change.value = store_.values.add(record.texts[i].second);
      store_.changes.push_back(change);
    }
    state.hash = store_.hashAfter(parent, fromValues_, store_.changes.data() + state.changes,
                                  end - begin);
    store_.states.push_back(state);
    store_.index(id);
  }
  if (held() > options_.maxMemory) memoryCapped_ = true;
  return id;
}

void StateSearch::takeIn(const StateRecord& record, bool start) {
  const std::uint32_t id = start ? 0 : record.id;
  PlayLog& log = jobs_[record.job]->log();
  Coverage& coverage = exploration_.coverage;
  log.tell(record.logBegin, record.groupedEnd, coverage);
  const std::size_t depth = start ? 0 : store_.depthAt(id);
  valuesLoaded_ = false;
  next_.clear();
  reached_.assign(record.attempts.size(), kNone);
  std::size_t logAt = record.groupedEnd;
  std::uint32_t boundAt = 0;
  std::uint32_t outputAt = 0;
  bool cut = false;
  for (std::size_t at = 0; at < record.attempts.size(); ++at) {
    const Attempt& attempt = record.attempts[at];
    if (!start) {
      if (stopped()) {
        cut = true;
        break;
      }
      if (tried_ >= options_.maxLines) {
        linesCapped_ = true;
        cut = true;
        break;
      }
      ++tried_;
    }
    std::uint32_t to = kNone;
    if (attempt.shared != kNone) {
      to = reached_[attempt.shared];
    } else {
      log.tell(logAt, attempt.logEnd, coverage);
      for (; outputAt < attempt.outputsEnd; ++outputAt) {
        const OutputSeen& output = record.outputs[outputAt];
        exploration_.outputChecks.check(*output.action, output.text, output.variables, [&] {
          const Step& step = attempt.step;
          const std::string lines =
              start ? std::string()
                    : walkthrough(id) +
                          linesOf(Step{step.command, step.answer, output.reads, output.pauses});
          return exploration_.outputShownBy(report_, "", lines);
        });
      }
      for (; boundAt < attempt.boundsEnd; ++boundAt) {
        Runaway& seen = runaways_[{record.bounds[boundAt], attempt.step.command}];
        const std::size_t lines = depth + 1 + attempt.step.reads;
        if (seen.times++ == 0 || lines < seen.depth) {
          seen.from = id;
          seen.step = attempt.step;
          seen.depth = lines;
        }
      }
      to = reach(record, at, id, start);
    }
    logAt = attempt.logEnd;
    reached_[at] = to;
    if (to != kNone && to != id) next_.push_back(to);
  }
  if (start) return;
  if (!cut && record.crowded && !stopped()) ++crowded_;
  std::sort(next_.begin(), next_.end());
  next_.erase(std::unique(next_.begin(), next_.end()), next_.end());
  keepWays(id, next_);
  if (held() > options_.maxMemory) memoryCapped_ = true;
}

void StateSearch::run() {
  std::vector<StateRecord> records(1);
  records[0].clear(0, 0);
  jobs_[0]->start(&records[0]);
  takeIn(records[0], true);
  jobs_[0]->log().clear();
  if (store_.states.empty()) return;  // --max-states 0
  records.resize(kStatesPerRound);
  std::vector<std::uint32_t> round;
  for (std::size_t first = 0; first < store_.states.size() && !stopped();) {
    const std::size_t last = std::min(store_.states.size(), first + kStatesPerRound);
    round.clear();
    for (std::size_t id = first; id < last; ++id) {
      if (playing(static_cast<std::uint32_t>(id))) round.push_back(static_cast<std::uint32_t>(id));
    }
    forEachOnJobs(static_cast<unsigned>(jobs_.size()), round.size(),
                  [&](unsigned job, std::size_t i) {
                    records[i].clear(round[i], job);
                    jobs_[job]->expand(round[i], &records[i]);
                  });
    for (std::size_t i = 0; i < round.size() && !stopped(); ++i) takeIn(records[i], false);
    for (const auto& job : jobs_) job->log().clear();
    first = last;
  }
}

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

void StateSearch::keepWays(std::uint32_t id, const std::vector<std::uint32_t>& next) {
  // The children, added while id was expanded, come last in next and are
  // found again by their parent. The others are kept: the first as its
  // distance from id (even up, odd down), each after it as the gap from the
  // one before.
  store_.states[id].ways = static_cast<std::uint32_t>(ways_.size());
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
  if (store_.states[id].ways == kNone) return;
  const std::uint8_t* at = ways_.data() + store_.states[id].ways;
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
  const auto last = static_cast<std::uint32_t>(store_.states.size());
  for (std::uint32_t child = firstChildOf(id); child < last && store_.states[child].parent == id;
       ++child) {
    to->push_back(child);
  }
}

std::uint32_t StateSearch::firstChildOf(std::uint32_t id) const {
  // States are expanded in order, so their parents stand in order.
  const auto it = std::partition_point(store_.states.begin() + 1, store_.states.end(),
                                       [id](const State& state) { return state.parent < id; });
  return static_cast<std::uint32_t>(it - store_.states.begin());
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
  for (std::uint32_t at = id;; at = store_.states[at].parent) {
    steps.push_back(&store_.steps[store_.states[at].step]);
    if (at == 0) break;
  }
  std::string text;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) text += linesOf(**it);
  return text;
}

std::string StateSearch::summary() const {
  std::string text = "explore-all: " + std::to_string(store_.states.size()) + " states, " +
                     std::to_string(tried_) + " lines tried\n";
  const std::string unsearched = "; soft-locks are not searched\n";
  if (memoryCapped_) {
    text += "explore-all: stopped at " + std::to_string(store_.states.size()) +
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
  StateSearch search(exploration, report);
  search.run();
  report->memory = search.memory();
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
