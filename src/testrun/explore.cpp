#include "testrun/explore.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <streambuf>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "actions/directive.h"
#include "actions/execute_action.h"
#include "actions/play_game.h"
#include "actions/session.h"
#include "console/console.h"
#include "console/escape.h"
#include "game/command_tree.h"
#include "match/tree_walk.h"
#include "testrun/coverage.h"
#include "testrun/goals.h"
#include "testrun/output_checks.h"

namespace {

constexpr char kRemainder[] = "remainder";

// Words in one command path at most.
constexpr std::size_t kMaxPathWords = 6;
// Problems of one kind listed at most.
constexpr std::size_t kMaxListed = 20;
// Reads that one line of the search may make before its answers run out.
constexpr std::size_t kMaxReadsPerStep = 100;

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

// Discards all that is written.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Gives the lines that a source makes, one line at a time, so that what the
// game consumed is exactly what the source made.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, or null at the end of input.
  virtual const std::string* nextLine() = 0;
};

class LineBuffer : public std::streambuf {
 public:
  explicit LineBuffer(LineSource& source) : source_(source) {}

  // Forgets what is left of the current line, for a new play.
  void reset() { setg(nullptr, nullptr, nullptr); }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::string* line = source_.nextLine();
    if (line == nullptr) return traits_type::eof();
    current_ = *line;
    current_ += '\n';
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  LineSource& source_;
  std::string current_;
};

// Whether line, written as one line of a walkthrough, reaches the game as it
// stands: the console cuts a line at a NUL and after 1023 bytes, skips an
// empty one, ends one at a line feed and takes a carriage return before it
// for part of the line end.
bool typedWhole(std::string_view line) {
  return !line.empty() && cutTypedLine(line).size() == line.size() &&
         line.find('\n') == std::string_view::npos && line.back() != '\r';
}

// The lines of vocabulary gathered so far, of one kind, and those left out.
struct Gathered {
  std::set<std::string> lines;
  std::set<std::string> untypable;
  bool cut = false;

  void offer(const std::string& line) {
    if (!typedWhole(line)) {
      untypable.insert(line);
    } else if (lines.size() < kMaxVocabularyLines) {
      lines.insert(line);
    } else if (lines.count(line) == 0) {
      cut = true;
    }
  }
};

// Gathers the lines of the command tree: every path of keys ("open door")
// and every value that a condition compares a variable with.
class TreeLines : public TreeVisitor {
 public:
  TreeLines(Gathered* commands, Gathered* answers) : commands_(commands), answers_(answers) {}

  bool enterMember(const TreeMember& member) override {
    const Path& at = paths_.back();
    const std::string_view word = member.reached ? member.word : member.key;
    const std::string line = word.empty()         ? at.line
                             : at.line.empty()    ? std::string(word)
                                                  : at.line + " " + std::string(word);
    // A path that no typed line reaches is left out, and said to be.
    if (!member.reached) {
      commands_->untypable.insert(line);
      return false;
    }
    if (!line.empty()) commands_->offer(line);
    if (!member.value.isObject() || member.key.empty() || at.words + 1 >= kMaxPathWords) {
      return false;
    }
    paths_.push_back(Path{line, at.words + 1});
    return true;
  }
  void leaveMember() override { paths_.pop_back(); }

  bool enterOverlay(const Json::Value&, Json::ArrayIndex, const Condition* condition) override {
    // A value compared with as written, that an answer can give.
    if (condition != nullptr && condition->split && !condition->value.empty() &&
        condition->value.find('%') == std::string_view::npos) {
      answers_->offer(std::string(condition->value));
    }
    Path same = paths_.back();  // an overlay's words join its owner's
    paths_.push_back(std::move(same));
    return true;
  }
  void leaveOverlay() override { paths_.pop_back(); }

 private:
  struct Path {
    std::string line;   // the keys so far, a blank between each two
    std::size_t words;  // how many
  };

  Gathered* commands_;
  Gathered* answers_;
  std::vector<Path> paths_{Path{"", 0}};
};

std::string boundName(Bound bound) {
  switch (bound) {
    case Bound::kNestedCommands:
      return std::to_string(kMaxActiveCommands) + " nested commands";
    case Bound::kCommandsPerLine:
      return std::to_string(kMaxCommandsPerLine) + " c: lines for one typed line";
    case Bound::kWork:
      return "the work budget of one line";
    case Bound::kCandidates:
      return "the cap on match records";
  }
  return "";
}

// A text on one line with nothing a terminal acts on, cut short before a
// character rather than inside it.
std::string shortText(const std::string& text) {
  constexpr std::size_t kShown = 60;
  if (text.size() <= kShown) return escapeForDisplay(text);
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  return escapeForDisplay(std::string_view(text).substr(0, cut)) + "...";
}

// Notes on the vocabulary that make a report's reader see what was not tried.
std::string vocabularyNotes(const Vocabulary& vocabulary) {
  std::string notes;
  if (vocabulary.cut) {
    notes += "explore: vocabulary cut to its first " + std::to_string(kMaxVocabularyLines) +
             " commands and " + std::to_string(kMaxVocabularyLines) + " answers\n";
  }
  if (vocabulary.untypable > 0) {
    notes += "explore: " + std::to_string(vocabulary.untypable) +
             " lines of vocabulary left out: no typed line carries them "
             "(a NUL, a line end, or over 1023 bytes)\n";
  }
  return notes;
}

// Watches one play: coverage, the ending reached and the bounds hit.
class Watcher : public PlayObserver {
 public:
  explicit Watcher(Coverage& coverage) : coverage_(coverage) {}

  void start(Session* session) {
    session_ = session;
    ending = nullptr;
    pausing = false;
    bounds.clear();
  }

  void actionRun(const ActionRef& ran) override {
    coverage_.actionRun(ran);
    const Json::Value* action = ran.source();
    if (ending == nullptr && session_->running && action != nullptr && isEndingAction(*action)) {
      ending = action;
    }
  }
  void overlayTested(const OverlayRef& overlay, bool active) override {
    coverage_.overlayTested(overlay, active);
  }
  void boundReached(Bound bound) override {
    if (std::find(bounds.begin(), bounds.end(), bound) == bounds.end()) bounds.push_back(bound);
  }
  void lineStarted() override { bounds.clear(); }
  void linePlayed(const std::string& line) override {
    if (onLinePlayed) onLinePlayed(line);
  }
  void textPrinting(const ActionRef& ran, std::string_view text,
                    const VariableTable& variables) override {
    if (ran.source() == nullptr) return;
    const Json::Value& action = *ran.source();
    if (checks != nullptr) checks->check(action, text, variables, where);
    Directive directive;
    pausing = action.isString() && parseDirective(action.asString(), &directive) &&
              directive.letter == kPauseLetter;
  }

  // The last text printed was a p:'s, which waits for Enter next.
  bool pausing = false;
  // Checks each printed text, when set, saying where by where().
  OutputChecks* checks = nullptr;
  std::function<std::string()> where;

  // Told of each line the game loop has played, while set.
  std::function<void(const std::string&)> onLinePlayed;
  const Json::Value* ending = nullptr;  // the e: that ended the game, if one did
  std::vector<Bound> bounds;            // hit since start or the last clear

 private:
  Coverage& coverage_;
  Session* session_ = nullptr;
};

std::string joinLines(const std::vector<const std::string*>& lines) {
  std::string text;
  for (const std::string* line : lines) text += *line + "\n";
  return text;
}

// A line that a bound stopped, by the bound.
struct Problem {
  Bound bound;
  std::string line;
  bool operator<(const Problem& o) const {
    return bound != o.bound ? bound < o.bound : line < o.line;
  }
};

// The shortest walkthrough seen for one finding.
struct Shortest {
  std::uint64_t times = 0;
  std::size_t lines = 0;
  std::string walkthrough;
  // Keeps typed as the walkthrough if it is the first or the shortest yet;
  // it is joined only then.
  void offer(const std::vector<const std::string*>& typed) {
    if (times++ == 0 || typed.size() < lines) {
      lines = typed.size();
      walkthrough = joinLines(typed);
    }
  }
};

class Explorer {
 public:
  Explorer(const Json::Value& document, const SynonymTable& synonyms, const std::string& gamePath,
           const std::string& text, const ExploreOptions& options)
      : document_(document), synonyms_(synonyms), gamePath_(gamePath), text_(text),
        options_(options), vocabulary_(gatherVocabulary(document, synonyms)),
        tree_(CommandTree::ofDocument(document, CommandTree::Links::kKeep)), coverage_(document, synonyms),
        watcher_(coverage_), out_(&null_), outputChecks_(document) {
    watcher_.checks = &outputChecks_;
    for (const CoverageItem& item : coverage_.items()) {
      if (item.kind == CoverageItem::Kind::kAction) paths_.emplace(item.value, item.path);
    }
    stem_ = walkthroughStem(gamePath, options.outDir);
  }

  void random(ExploreReport* report);
  void all(ExploreReport* report);
  // Replays the walkthroughs of an earlier exploration for endings lost since.
  void compareWithBefore(ExploreReport* report);

 private:
  // Names the walkthrough lines that shows an output problem, written as
  // PREFIXoutput-N unless it is empty.
  std::string outputShownBy(ExploreReport* report, const char* prefix, const std::string& lines) {
    if (lines.empty()) return "the start of the game";
    return file(report, prefix + std::string("output-") + std::to_string(++outputFiles_), lines);
  }
  std::string file(ExploreReport* report, const std::string& what, const std::string& lines) {
    const std::string path = stem_ + "." + what + ".walkthrough";
    report->files.push_back(WalkthroughFile{path, lines});
    return path;
  }
  std::string pathOf(const Json::Value* action) const {
    const auto it = paths_.find(action);
    return it != paths_.end() ? it->second : std::string("?");
  }
  std::string endingName(const Json::Value* ending) const {
    const auto it = paths_.find(ending);
    return (it != paths_.end() ? it->second : std::string("?")) + " \"" +
           shortText(ending->asString()) + "\"";
  }
  void reportRunaways(ExploreReport* report, const char* prefix,
                      const std::map<Problem, Shortest>& runaways);
  void reportGoals(ExploreReport* report, const char* prefix,
                   const std::vector<EndingReached>& reached);

  const Json::Value& document_;
  const SynonymTable& synonyms_;
  const std::string& gamePath_;
  const std::string& text_;
  const ExploreOptions& options_;
  const Vocabulary vocabulary_;
  const CommandTree tree_;
  Coverage coverage_;
  Watcher watcher_;
  NullBuffer null_;
  std::ostream out_;
  std::unordered_map<const Json::Value*, std::string> paths_;
  std::string stem_;
  OutputChecks outputChecks_;
  std::size_t outputFiles_ = 0;
};

void Explorer::reportRunaways(ExploreReport* report, const char* prefix,
                              const std::map<Problem, Shortest>& runaways) {
  std::size_t listed = 0;
  for (const auto& [problem, seen] : runaways) {
    if (listed++ == kMaxListed) {
      report->text += "runaway: " + std::to_string(runaways.size() - kMaxListed) + " more\n";
      break;
    }
    const std::string path =
        file(report, std::string(prefix) + "runaway-" + std::to_string(listed), seen.walkthrough);
    report->text += "runaway: " + boundName(problem.bound) + " at \"" +
                    shortText(problem.line) + "\", " + std::to_string(seen.times) +
                    " times, fewest lines " + std::to_string(seen.lines) + " (" + path + ")\n";
  }
  if (!runaways.empty()) report->problems = true;
}

// Plays random lines: commands at the prompt, answers to questions.
class RandomLines : public LineSource {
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
  static std::uint64_t mix(std::uint64_t hash, std::uint64_t n) {
    hash = (hash ^ n) * 0xff51afd7ed558ccdULL;
    return hash ^ (hash >> 33);
  }
  static std::uint64_t mixText(std::uint64_t hash, std::string_view text) {
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ULL;
    return mix(hash, text.size());
  }
  // The variables but "remainder", and whether a question is asked.
  static std::uint64_t stateKey(const VariableTable& variables, bool question) {
    std::uint64_t hash = question ? 0x9e3779b97f4a7c15ULL : 0xcbf29ce484222325ULL;
    for (const auto& [name, value] : variables.entries()) {
      if (name == kRemainder) continue;
      hash = mixText(mixText(hash, name), value);
    }
    return hash;
  }
  static std::uint64_t lineKey(std::size_t index) { return mix(0x2545f4914f6cdd1dULL, index); }

  const Vocabulary& vocabulary_;
  Random& random_;
  const std::uint64_t steps_;
  const Session* session_ = nullptr;
};

void Explorer::random(ExploreReport* report) {
  Random random(options_.seed);
  RandomLines source(vocabulary_, random, options_.steps);
  LineBuffer buffer(source);
  std::map<const Json::Value*, Shortest> endings;
  std::map<Problem, Shortest> runaways;
  std::uint64_t lines = 0;
  const bool goals = !options_.goals.empty();
  std::unordered_set<std::uint64_t> avoid;
  if (goals) source.avoid = &avoid;
  source.pausing = &watcher_.pausing;
  watcher_.where = [&] { return outputShownBy(report, "random-", joinLines(source.typed)); };
  std::ostream err(&null_);
  // After each line, what it hit.
  watcher_.onLinePlayed = [&](const std::string& line) {
    for (Bound bound : watcher_.bounds) {
      runaways[Problem{bound, line}].offer(source.typed);
    }
  };
  for (std::uint64_t run = 0; run < options_.runs; ++run) {
    buffer.reset();
    std::istream in(&buffer);
    Session session(in, out_, err, synonyms_);
    session.observer = &watcher_;
    source.start(&session);
    watcher_.start(&session);
    playGame(session, tree_);
    if (watcher_.ending != nullptr) {
      endings[watcher_.ending].offer(source.typed);
      // Once seen, an ending without a goal is not sought again the same way.
      if (goals && !source.typed.empty() &&
          !isGoal(*watcher_.ending, pathOf(watcher_.ending), options_.goals)) {
        avoid.insert(source.lastKey);
      }
    }
    lines += source.typed.size();
  }
  watcher_.onLinePlayed = nullptr;

  report->text += "explore: " + std::to_string(options_.runs) + " runs of at most " +
                  std::to_string(options_.steps) + " lines, seed " +
                  std::to_string(options_.seed) + ": " + std::to_string(lines) +
                  " lines typed\n" + vocabularyNotes(vocabulary_);
  if (goals) {
    report->text += "explore: lines drawn at random from " +
                    std::to_string(vocabulary_.commands.size()) + " commands and " +
                    std::to_string(vocabulary_.answers.size()) +
                    " answers; a line that ended the game without a goal is drawn again in "
                    "the same state (" + std::to_string(source.redrawn) + " times)\n";
  }
  if (endings.empty()) report->text += "ending: none reached\n";
  std::vector<std::pair<const Json::Value*, const Shortest*>> sorted;
  for (const auto& [value, seen] : endings) sorted.emplace_back(value, &seen);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.first->getOffsetStart() < b.first->getOffsetStart();
  });
  std::size_t number = 0;
  for (const auto& [value, seen] : sorted) {
    const std::string path =
        file(report, "random-ending-" + std::to_string(++number), seen->walkthrough);
    report->text += "ending: " + endingName(value) + " reached " + std::to_string(seen->times) +
                    " times, fewest lines " + std::to_string(seen->lines) + " (" + path + ")\n";
  }
  report->text += outputChecks_.report(gamePath_, text_);
  if (goals) {
    std::vector<EndingReached> reached;
    for (const auto& [value, seen] : sorted) {
      reached.push_back(EndingReached{value, seen->lines, seen->walkthrough});
    }
    reportGoals(report, "random-", reached);
  }
  report->text += coverage_.report(gamePath_, text_, options_.hits);
  reportRunaways(report, "random-", runaways);
}

// Strings kept once each and known by number: the names and values of the
// variables of every state the search holds.
class StringPool {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // What one string costs beyond its bytes: its header, its index entry and
  // the allocator's bookkeeping.
  static constexpr std::size_t kEntryBytes = 112;

  // The number of text, or kNone when it is not kept.
  std::uint32_t find(std::string_view text) const {
    const auto it = ids_.find(text);
    return it != ids_.end() ? it->second : kNone;
  }
  // The number of text, kept from now on.
  std::uint32_t add(std::string_view text) {
    const std::uint32_t id = find(text);
    if (id != kNone) return id;
    strings_.emplace_back(text);
    bytes_ += kEntryBytes + strings_.back().capacity();
    const auto number = static_cast<std::uint32_t>(strings_.size() - 1);
    ids_.emplace(strings_.back(), number);
    return number;
  }
  const std::string& at(std::uint32_t id) const { return strings_[id]; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::deque<std::string> strings_;  // never moved, so the views stay valid
  std::unordered_map<std::string_view, std::uint32_t> ids_;
  std::size_t bytes_ = 0;
};

// Gives the lines of one step of the search: its command, if it has one,
// then the same answer to every question, until the reads run out.
class StepLines : public LineSource {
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
class StateSearch {
 public:
  using FileMaker = std::function<std::string(const std::string& what, const std::string& lines)>;

  StateSearch(const Json::Value& document, const CommandTree& tree, const SynonymTable& synonyms,
              const Vocabulary& vocabulary, Watcher& watcher, std::ostream& out,
              const ExploreOptions& options);

  // Searches from the "start" action until every state is expanded or a
  // bound stops it.
  void run();

  // The counts and the bounds met, a line each.
  std::string summary() const;
  // The states where the game ended, by the place of their e: in the file.
  std::vector<std::uint32_t> endings() const;
  const Json::Value* endingAt(std::uint32_t id) const { return states_[id].ending; }
  std::size_t depthAt(std::uint32_t id) const { return states_[id].depth; }
  // True when no bound cut the search short and the vocabulary was whole:
  // what it did not reach cannot be reached.
  bool whole() const {
    return !stopped() && !statesCapped_ && crowded_ == 0 && unanswered_ == 0 && !vocabulary_.cut;
  }
  // The soft-locks, when the search was whole: each way in, with a
  // walkthrough made by file, then their count.
  // With goals, ends are the goal endings, and only states where the game
  // goes on can be soft-locks.
  std::string softLocks(const std::vector<std::uint32_t>& ends, bool goals,
                        const FileMaker& file, bool* found) const;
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
    const Json::Value* ending;  // the e: that ended the game there, if one did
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

  const Json::Value& document_;
  const CommandTree& tree_;
  const SynonymTable& synonyms_;
  const Vocabulary& vocabulary_;
  Watcher& watcher_;
  std::ostream& out_;
  const ExploreOptions& options_;
  std::vector<const std::string*> answers_;
  StepLines source_;
  LineBuffer buffer_;

  StringPool pool_;
  std::vector<State> states_;
  std::vector<std::uint32_t> probe_;
  std::unordered_set<std::uint32_t, StateHash, StateEqual> known_;
  std::unordered_map<const Json::Value*, std::uint32_t> endingStates_;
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

StateSearch::StateSearch(const Json::Value& document, const CommandTree& tree,
                         const SynonymTable& synonyms, const Vocabulary& vocabulary, Watcher& watcher,
                         std::ostream& out, const ExploreOptions& options)
    : document_(document), tree_(tree), synonyms_(synonyms), vocabulary_(vocabulary),
      watcher_(watcher), out_(out), options_(options), buffer_(source_),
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
         runaways_.size() * (sizeof(Runaway) + kNodeBytes + 32);
}

std::uint32_t StateSearch::tryStep(std::uint32_t parent, const VariableTable& from,
                                   Step* step) {
  const bool start = step->command == kNone;
  buffer_.reset();
  std::istream in(&buffer_);
  std::ostream err(out_.rdbuf());
  Session session(in, out_, err, synonyms_);
  session.observer = &watcher_;
  session.variables = from;
  watcher_.start(&session);
  source_.start(start ? nullptr : &vocabulary_.commands[step->command], answers_[step->answer]);
  playing_ = {parent, step};
  if (start) {
    session.startLine();
    executeAction(session, tree_, tree_.start());
  } else {
    // The game loop's own read, which cuts the line as thicket cuts it.
    const std::string line = session.console.readCommandLine();
    session.startLine();
    processCommand(session, tree_, line);
    if (!session.running) {
      // As in thicket, the game's closing action runs after the ending.
      session.startLine();
      executeAction(session, tree_, tree_.end());
    }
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
  const Json::Value* ending = session.running ? nullptr : watcher_.ending;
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
    const std::uint32_t to = tryStep(id, from, &step);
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

std::string StateSearch::softLocks(const std::vector<std::uint32_t>& ends, bool goals,
                                   const FileMaker& file, bool* found) const {
  if (!whole() || ends.empty()) return "";
  // States from which an ending can be reached, found backwards from the endings.
  std::vector<std::vector<std::uint32_t>> previous(states_.size());
  for (std::uint32_t from = 0; from < states_.size(); ++from) {
    for (std::uint32_t to : states_[from].next) previous[to].push_back(from);
  }
  std::vector<bool> live(states_.size(), false);
  std::deque<std::uint32_t> queue(ends.begin(), ends.end());
  for (std::uint32_t id : ends) live[id] = true;
  while (!queue.empty()) {
    const std::uint32_t id = queue.front();
    queue.pop_front();
    for (std::uint32_t from : previous[id]) {
      if (!live[from]) {
        live[from] = true;
        queue.push_back(from);
      }
    }
  }
  // Each way into a soft-lock, by the line that leads in, at its shortest.
  std::string text;
  std::set<std::uint32_t> seen;
  std::size_t listed = 0;
  std::size_t locked = 0;
  const char* what = goals ? "goal" : "ending";
  for (std::uint32_t id = 0; id < states_.size(); ++id) {
    if (live[id] || (goals && !states_[id].playing)) continue;
    ++locked;
    const State& state = states_[id];
    if (id == 0 || !live[state.parent]) continue;
    if (!seen.insert(state.step.command).second || listed >= kMaxListed) continue;
    const std::string path = file("softlock-" + std::to_string(++listed), walkthrough(id));
    text += "soft-lock: after \"" + shortText(vocabulary_.commands[state.step.command]) +
            "\" (line " + std::to_string(states_[state.parent].depth + 1) +
            "), no " + what + " can be reached (" + path + ")\n";
  }
  if (locked > 0) {
    *found = true;
    text += "soft-lock: " + std::to_string(locked) + " of " + std::to_string(states_.size()) +
            " states reach no " + what + "\n";
  }
  return text;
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

void Explorer::all(ExploreReport* report) {
  StateSearch search(document_, tree_, synonyms_, vocabulary_, watcher_, out_, options_);
  watcher_.where = [&] { return outputShownBy(report, "", search.walkthroughSoFar()); };
  search.run();
  report->text += search.summary() + vocabularyNotes(vocabulary_);
  const std::vector<std::uint32_t> ends = search.endings();
  // A search cut short says only what it did not reach.
  if (ends.empty()) {
    report->text += search.whole() ? "ending: none reachable\n" : "ending: none reached\n";
  }
  std::size_t number = 0;
  std::vector<EndingReached> reached;
  std::vector<std::uint32_t> wins;
  for (std::uint32_t id : ends) {
    const Json::Value* ending = search.endingAt(id);
    reached.push_back(EndingReached{ending, search.depthAt(id), search.walkthrough(id)});
    const std::string path = file(report, "ending-" + std::to_string(++number),
                                  reached.back().walkthrough);
    report->text += "ending: " + endingName(ending) + ", fewest lines " +
                    std::to_string(search.depthAt(id)) + " (" + path + ")\n";
    if (isGoal(*ending, pathOf(ending), options_.goals)) wins.push_back(id);
  }
  report->text += outputChecks_.report(gamePath_, text_);
  reportGoals(report, "", reached);
  report->text += coverage_.report(gamePath_, text_, options_.hits);
  const bool goals = !options_.goals.empty();
  report->text += search.softLocks(
      goals ? wins : ends, goals,
      [&](const std::string& what, const std::string& lines) { return file(report, what, lines); },
      &report->problems);
  reportRunaways(report, "", search.runaways());
}

void Explorer::reportGoals(ExploreReport* report, const char* prefix,
                           const std::vector<EndingReached>& reached) {
  if (options_.goals.empty()) return;
  report->text += ::reportGoals(
      options_.goals, reached, coverage_, GameText{gamePath_, text_, paths_},
      [&](const Json::Value* ending) { return endingName(ending); },
      [&](const std::string& lines) { return file(report, prefix + std::string(kWinName), lines); }, &report->problems);
}

void Explorer::compareWithBefore(ExploreReport* report) {
  report->text += ::compareWithBefore(document_, synonyms_, options_.before, options_.goals,
                                      paths_, &report->problems);
}

}  // namespace

std::string walkthroughStem(const std::string& gamePath, const std::string& outDir) {
  std::string name = gamePath;
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
  return (outDir.empty() ? "" : outDir + "/") + name;
}

bool isEndingWalkthrough(const std::string& stem, const std::string& name) {
  const std::string base = stem.substr(stem.rfind('/') + 1) + ".";
  const std::string suffix = ".walkthrough";
  if (name.size() <= base.size() + suffix.size() || name.compare(0, base.size(), base) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  std::string what = name.substr(base.size(), name.size() - base.size() - suffix.size());
  if (what.rfind("random-", 0) == 0) what.erase(0, 7);
  if (what == kWinName) return true;
  const std::string ending = "ending-";
  return what.size() > ending.size() && what.compare(0, ending.size(), ending) == 0 &&
         what.find_first_not_of("0123456789", ending.size()) == std::string::npos;
}

Vocabulary gatherVocabulary(const Json::Value& document, const SynonymTable& synonyms) {
  Gathered commands;
  Gathered answers;
  TreeLines lines(&commands, &answers);
  walkTree(topLevelMember(document, "game"), synonyms, lines);
  for (const auto& [word, canonical] : synonyms) commands.offer(word);
  Vocabulary vocabulary;
  vocabulary.commands.assign(commands.lines.begin(), commands.lines.end());
  vocabulary.answers.assign(answers.lines.begin(), answers.lines.end());
  vocabulary.cut = commands.cut || answers.cut;
  vocabulary.untypable = commands.untypable.size() + answers.untypable.size();
  return vocabulary;
}

ExploreReport explore(const Json::Value& document, const SynonymTable& synonyms,
                      const std::string& gamePath, const std::string& text,
                      const ExploreOptions& options) {
  ExploreReport report;
  if (options.runs > 0) {
    Explorer explorer(document, synonyms, gamePath, text, options);
    explorer.random(&report);
  }
  if (options.all) {
    Explorer explorer(document, synonyms, gamePath, text, options);
    explorer.all(&report);
  }
  if (!options.before.empty()) {
    Explorer explorer(document, synonyms, gamePath, text, options);
    explorer.compareWithBefore(&report);
  }
  return report;
}
