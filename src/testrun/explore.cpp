#include "testrun/explore.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <streambuf>
#include <unordered_map>
#include <utility>

#include "actions/directive.h"
#include "actions/execute_action.h"
#include "actions/play_game.h"
#include "actions/session.h"
#include "match/command_tree.h"
#include "testrun/coverage.h"

namespace {

constexpr char kStatusKey[] = "*status*";
constexpr char kIfKey[] = "*if*";
constexpr char kRemainder[] = "remainder";

// Command paths gathered at most, and words in one path at most: a huge game
// is explored through its first lines of vocabulary rather than not at all.
constexpr std::size_t kMaxCommands = 5000;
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

void gatherPaths(const Json::Value& node, const std::string& prefix, std::size_t words,
                 std::set<std::string>* lines) {
  for (auto it = node.begin(); it != node.end() && lines->size() < kMaxCommands; ++it) {
    const std::string key = it.name();
    const Json::Value& value = *it;
    if (key == kStatusKey) {
      const auto overlay = [&](const Json::Value& element) {
        if (element.isObject()) gatherPaths(element, prefix, words, lines);
      };
      if (value.isArray()) {
        for (const Json::Value& element : value) overlay(element);
      } else {
        overlay(value);
      }
      continue;
    }
    if (key == kIfKey || value.isNull()) continue;
    const std::string line = key.empty() ? prefix : prefix.empty() ? key : prefix + " " + key;
    if (!line.empty()) lines->insert(line);
    if (value.isObject() && !key.empty() && words + 1 < kMaxPathWords) {
      gatherPaths(value, line, words + 1, lines);
    }
  }
}

void gatherAnswers(const Json::Value& node, std::set<std::string>* answers) {
  if (!node.isObject()) return;
  for (auto it = node.begin(); it != node.end(); ++it) {
    const Json::Value& value = *it;
    if (it.name() != kStatusKey) {
      if (value.isObject()) gatherAnswers(value, answers);
      continue;
    }
    const auto overlay = [&](const Json::Value& element) {
      if (!element.isObject()) return;
      const Json::Value* condition = element.find(kIfKey, kIfKey + sizeof kIfKey - 1);
      if (condition != nullptr && condition->isString()) {
        const std::string text = condition->asString();
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos && equals + 1 < text.size() &&
            text.find('%', equals) == std::string::npos) {
          answers->insert(text.substr(equals + 1));
        }
      }
      gatherAnswers(element, answers);
    };
    if (value.isArray()) {
      for (const Json::Value& element : value) overlay(element);
    } else {
      overlay(value);
    }
  }
}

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

// A text on one line, cut short.
std::string shortText(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (shown.size() >= 60) return shown + "...";
    shown += c < 0x20 ? ' ' : static_cast<char>(c);
  }
  return shown;
}

// Watches one play: coverage, the ending reached and the bounds hit.
class Watcher : public PlayObserver {
 public:
  explicit Watcher(Coverage& coverage) : coverage_(coverage) {}

  void start(Session* session) {
    session_ = session;
    ending = nullptr;
    bounds.clear();
  }

  void actionRun(const Json::Value& action) override {
    coverage_.actionRun(action);
    if (ending != nullptr || !session_->running || !action.isString()) return;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!action.getString(&begin, &end) || end - begin < 2 || begin[1] != ':') return;
    Directive directive;
    if (parseDirective(std::string(begin, end), &directive) && directive.letter == kEndLetter) {
      ending = &action;
    }
  }
  void overlayTested(const Json::Value& overlay, bool active) override {
    coverage_.overlayTested(overlay, active);
  }
  void boundReached(Bound bound) override {
    if (std::find(bounds.begin(), bounds.end(), bound) == bounds.end()) bounds.push_back(bound);
  }
  void lineStarted() override { bounds.clear(); }
  void linePlayed(const std::string& line) override {
    if (onLinePlayed) onLinePlayed(line);
  }

  // Told of each line the game loop has played, while set.
  std::function<void(const std::string&)> onLinePlayed;
  const Json::Value* ending = nullptr;  // the e: that ended the game, if one did
  std::vector<Bound> bounds;            // hit since start or the last clear

 private:
  Coverage& coverage_;
  Session* session_ = nullptr;
};

std::string joinLines(const std::vector<const std::string*>& lines, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) text += *lines[i] + "\n";
  return text;
}

// The shortest walkthrough seen for one finding.
struct Shortest {
  std::uint64_t times = 0;
  std::size_t lines = 0;
  std::string walkthrough;
  void offer(const std::string& text, std::size_t count) {
    if (times++ == 0 || count < lines) {
      lines = count;
      walkthrough = text;
    }
  }
};

class Explorer {
 public:
  Explorer(const Json::Value& document, SynonymTable& synonyms, const std::string& gamePath,
           const std::string& text, const ExploreOptions& options)
      : document_(document), synonyms_(synonyms), gamePath_(gamePath), text_(text),
        options_(options), vocabulary_(gatherVocabulary(document, synonyms)),
        tree_(topLevelMember(document, "game")), coverage_(document), watcher_(coverage_),
        out_(&null_) {
    for (const CoverageItem& item : coverage_.items()) {
      if (item.kind == CoverageItem::Kind::kAction) paths_.emplace(item.value, item.path);
    }
    std::string name = gamePath;
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
    stem_ = (options.outDir.empty() ? "" : options.outDir + "/") + name;
  }

  void random(ExploreReport* report);
  void all(ExploreReport* report);

 private:
  struct Problem {
    Bound bound;
    std::string line;
    bool operator<(const Problem& o) const {
      return bound != o.bound ? bound < o.bound : line < o.line;
    }
  };

  std::string file(ExploreReport* report, const std::string& what, const std::string& lines) {
    const std::string path = stem_ + "." + what + ".walkthrough";
    report->files.push_back(WalkthroughFile{path, lines});
    return path;
  }
  std::string endingName(const Json::Value* ending) const {
    const auto it = paths_.find(ending);
    return (it != paths_.end() ? it->second : std::string("?")) + " \"" +
           shortText(ending->asString()) + "\"";
  }
  void reportRunaways(ExploreReport* report, const char* prefix,
                      const std::map<Problem, Shortest>& runaways);

  const Json::Value& document_;
  SynonymTable& synonyms_;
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
  RandomLines(const Vocabulary& vocabulary, Random& random, std::uint64_t steps)
      : vocabulary_(vocabulary), random_(random), steps_(steps) {}
  void start(const Session* session) {
    session_ = session;
    typed.clear();
  }
  const std::string* nextLine() override {
    if (typed.size() >= steps_ || vocabulary_.commands.empty()) return nullptr;
    const bool question = session_->activeCommands > 0 && !vocabulary_.answers.empty();
    const std::vector<std::string>& words = question ? vocabulary_.answers : vocabulary_.commands;
    typed.push_back(&words[random_.below(words.size())]);
    return typed.back();
  }
  std::vector<const std::string*> typed;

 private:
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
  std::ostream err(&null_);
  // After each line, what it hit.
  watcher_.onLinePlayed = [&](const std::string& line) {
    for (Bound bound : watcher_.bounds) {
      runaways[Problem{bound, line}].offer(joinLines(source.typed, source.typed.size()),
                                           source.typed.size());
    }
  };
  for (std::uint64_t run = 0; run < options_.runs; ++run) {
    buffer.reset();
    std::istream in(&buffer);
    Session session(in, out_, err);
    session.synonyms.swap(synonyms_);
    session.observer = &watcher_;
    source.start(&session);
    watcher_.start(&session);
    playGame(session, tree_, document_);
    if (watcher_.ending != nullptr) {
      endings[watcher_.ending].offer(joinLines(source.typed, source.typed.size()),
                                     source.typed.size());
    }
    lines += source.typed.size();
    session.synonyms.swap(synonyms_);
  }
  watcher_.onLinePlayed = nullptr;

  report->text += "explore: " + std::to_string(options_.runs) + " runs of at most " +
                  std::to_string(options_.steps) + " lines, seed " +
                  std::to_string(options_.seed) + ": " + std::to_string(lines) +
                  " lines typed\n";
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
  report->text += coverage_.report(gamePath_, text_);
  reportRunaways(report, "random-", runaways);
}

// Answers every question of one line of the search with the same answer.
class FixedAnswer : public LineSource {
 public:
  void start(const std::string* answer) {
    answer_ = answer;
    reads = 0;
  }
  const std::string* nextLine() override {
    if (answer_ == nullptr || reads >= kMaxReadsPerStep) return nullptr;
    ++reads;
    return answer_;
  }
  std::size_t reads = 0;

 private:
  const std::string* answer_ = nullptr;
};

// The key of a state: its variables but "remainder", which every chosen
// action sets anew.
std::string stateKey(const VariableTable& variables) {
  std::string key;
  for (const auto& [name, value] : variables.entries()) {
    if (name == kRemainder) continue;
    key += std::to_string(name.size()) + ":" + name + std::to_string(value.size()) + ":" + value;
  }
  return key;
}

void Explorer::all(ExploreReport* report) {
  struct State {
    std::size_t parent;      // the state it was first reached from
    std::string lines;       // typed from the parent to reach it
    std::size_t depth;       // lines typed from the start
    VariableTable variables; // emptied once expanded
    const Json::Value* ending;
  };
  std::vector<State> states;
  std::vector<std::vector<std::size_t>> next;  // successors of each expanded state
  std::unordered_map<std::string, std::size_t> known;
  std::unordered_map<const Json::Value*, std::size_t> endingStates;
  std::map<Problem, Shortest> runaways;
  FixedAnswer source;
  LineBuffer buffer(source);
  std::ostream err(&null_);
  std::uint64_t tried = 0;
  bool capped = false;

  // The answers a question may get; one that no condition tests when the
  // game compares with nothing.
  std::vector<const std::string*> answers;
  for (const std::string& answer : vocabulary_.answers) answers.push_back(&answer);
  if (answers.empty() && !vocabulary_.commands.empty()) answers.push_back(&vocabulary_.commands[0]);
  if (answers.empty()) answers.push_back(nullptr);

  const auto walkthrough = [&](std::size_t id) {
    std::vector<const std::string*> parts;
    for (std::size_t at = id; at != 0; at = states[at].parent) parts.push_back(&states[at].lines);
    std::string text = states[0].lines;  // the answers to the start's questions
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) text += **it;
    return text;
  };
  // Adds the state a play reached; returns its number, or states.size() when
  // the cap keeps it out.
  const auto reach = [&](Session& session, std::size_t parent, std::string lines,
                         std::size_t depth) {
    const Json::Value* ending = session.running ? nullptr : watcher_.ending;
    std::string key = ending != nullptr ? "" : stateKey(session.variables);
    if (ending != nullptr) {
      const auto it = endingStates.find(ending);
      if (it != endingStates.end()) return it->second;
    } else if (const auto it = known.find(key); it != known.end()) {
      return it->second;
    }
    if (states.size() >= options_.maxStates) {
      capped = true;
      return states.size();
    }
    const std::size_t id = states.size();
    states.push_back(State{parent, std::move(lines), depth, {}, ending});
    next.emplace_back();
    if (ending != nullptr) {
      endingStates.emplace(ending, id);
    } else {
      states.back().variables = session.variables;
      known.emplace(std::move(key), id);
    }
    return id;
  };

  const Json::Value& end = topLevelMember(document_, "end");
  // The start: the "start" action, its questions answered with the first answer.
  {
    buffer.reset();
    std::istream in(&buffer);
    Session session(in, out_, err);
    session.synonyms.swap(synonyms_);
    session.observer = &watcher_;
    watcher_.start(&session);
    source.start(answers[0]);
    session.startLine();
    executeAction(session, tree_, topLevelMember(document_, "start"));
    std::string lines;
    for (std::size_t i = 0; i < source.reads; ++i) lines += *answers[0] + "\n";
    session.synonyms.swap(synonyms_);
    if (session.running) {
      reach(session, 0, lines, source.reads);
    } else {
      states.push_back(State{0, lines, source.reads, {}, watcher_.ending});
      next.emplace_back();
    }
  }

  for (std::size_t id = 0; id < states.size(); ++id) {
    if (states[id].ending != nullptr) continue;
    const VariableTable from = std::move(states[id].variables);
    states[id].variables = VariableTable();
    for (const std::string& command : vocabulary_.commands) {
      for (std::size_t a = 0; a < answers.size(); ++a) {
        buffer.reset();
        std::istream in(&buffer);
        Session session(in, out_, err);
        session.synonyms.swap(synonyms_);
        session.observer = &watcher_;
        session.variables = from;
        watcher_.start(&session);
        source.start(answers[a]);
        session.startLine();
        processCommand(session, tree_, command);
        if (!session.running) {
          // As in thicket, the game's closing action runs after the ending.
          session.startLine();
          executeAction(session, tree_, end);
        }
        session.synonyms.swap(synonyms_);
        ++tried;
        std::string lines = command + "\n";
        for (std::size_t i = 0; i < source.reads; ++i) lines += *answers[a] + "\n";
        const std::size_t depth = states[id].depth + 1 + source.reads;
        for (Bound bound : watcher_.bounds) {
          runaways[Problem{bound, command}].offer(walkthrough(id) + lines, depth);
        }
        const std::size_t to = reach(session, id, lines, depth);
        if (to < states.size()) next[id].push_back(to);
        if (source.reads == 0) break;  // no question: every answer plays alike
      }
    }
  }

  report->text += "explore-all: " + std::to_string(states.size()) + " states, " +
                  std::to_string(tried) + " lines tried\n";
  if (capped) {
    report->text += "explore-all: stopped at " + std::to_string(options_.maxStates) +
                    " states (--max-states); soft-locks are not searched\n";
  }
  std::vector<std::size_t> ends;
  for (std::size_t id = 0; id < states.size(); ++id) {
    if (states[id].ending != nullptr) ends.push_back(id);
  }
  std::sort(ends.begin(), ends.end(), [&](std::size_t a, std::size_t b) {
    return states[a].ending->getOffsetStart() < states[b].ending->getOffsetStart();
  });
  if (ends.empty()) report->text += "ending: none reachable\n";
  std::size_t number = 0;
  for (std::size_t id : ends) {
    const std::string path = file(report, "ending-" + std::to_string(++number), walkthrough(id));
    report->text += "ending: " + endingName(states[id].ending) + ", fewest lines " +
                    std::to_string(states[id].depth) + " (" + path + ")\n";
  }
  report->text += coverage_.report(gamePath_, text_);

  if (!capped && !ends.empty()) {
    // States from which an ending can be reached, found backwards from the endings.
    std::vector<std::vector<std::size_t>> previous(states.size());
    for (std::size_t from = 0; from < states.size(); ++from) {
      for (std::size_t to : next[from]) previous[to].push_back(from);
    }
    std::vector<bool> live(states.size(), false);
    std::deque<std::size_t> queue(ends.begin(), ends.end());
    for (std::size_t id : ends) live[id] = true;
    while (!queue.empty()) {
      const std::size_t id = queue.front();
      queue.pop_front();
      for (std::size_t from : previous[id]) {
        if (!live[from]) {
          live[from] = true;
          queue.push_back(from);
        }
      }
    }
    // Each way into a soft-lock, by the line that leads in, at its shortest.
    std::set<std::string> seen;
    std::size_t listed = 0;
    std::size_t locked = 0;
    for (std::size_t id = 0; id < states.size(); ++id) {
      if (live[id]) continue;
      ++locked;
      if (id == 0 || !live[states[id].parent]) continue;
      const std::string& lines = states[id].lines;
      const std::string line = lines.substr(0, lines.find('\n'));
      if (!seen.insert(line).second || listed >= kMaxListed) continue;
      const std::string path = file(report, "softlock-" + std::to_string(++listed), walkthrough(id));
      report->text += "soft-lock: after \"" + shortText(line) + "\" (line " +
                      std::to_string(states[states[id].parent].depth + 1) +
                      "), no ending can be reached (" + path + ")\n";
    }
    if (locked > 0) {
      report->problems = true;
      report->text += "soft-lock: " + std::to_string(locked) + " of " +
                      std::to_string(states.size()) + " states reach no ending\n";
    }
  }
  reportRunaways(report, "", runaways);
}

}  // namespace

Vocabulary gatherVocabulary(const Json::Value& document, const SynonymTable& synonyms) {
  std::set<std::string> commands;
  std::set<std::string> answers;
  const Json::Value& game = topLevelMember(document, "game");
  if (game.isObject()) {
    gatherPaths(game, "", 0, &commands);
    gatherAnswers(game, &answers);
  }
  for (const auto& [word, canonical] : synonyms) {
    if (commands.size() >= kMaxCommands) break;
    commands.insert(word);
  }
  Vocabulary vocabulary;
  vocabulary.commands.assign(commands.begin(), commands.end());
  vocabulary.answers.assign(answers.begin(), answers.end());
  return vocabulary;
}

ExploreReport explore(const Json::Value& document, SynonymTable& synonyms,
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
  return report;
}
