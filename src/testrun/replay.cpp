#include "testrun/replay.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "actions/play_game.h"
#include "actions/session.h"
#include "console/console.h"

namespace {

// The prompt as it stands in output: written before a read, with the line
// feed written after it.
constexpr char kPromptAndLineFeed[] = "\n-> \n";
constexpr std::size_t kPromptLength = sizeof kPromptAndLineFeed - 1;

// Lines of a diff shown at most, so that a turn that prints a book stays short.
constexpr std::size_t kMaxDiffLines = 60;

// Notes each line read with its line number in the input.
class TypedRecorder : public LineObserver {
 public:
  TypedRecorder(const std::string& input, std::istringstream& in, std::vector<TypedLine>* typed)
      : input_(input), in_(in), typed_(typed) {}

  void lineRead(const std::string& line) override {
    // The stream buffer's position, not tellg: that would set failbit at the
    // end of input and change what the console does next.
    const auto at = in_.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    const std::size_t end =
        at < 0 ? input_.size() : std::min(input_.size(), static_cast<std::size_t>(at));
    // The line holds the byte before end: its line feed, or its last byte.
    for (; counted_ + 1 < end; ++counted_) {
      if (input_[counted_] == '\n') ++number_;
    }
    typed_->push_back(TypedLine{number_, line});
  }

 private:
  const std::string& input_;
  std::istringstream& in_;
  std::vector<TypedLine>* typed_;
  std::size_t counted_ = 0;  // bytes of input looked at for line feeds
  std::size_t number_ = 1;   // the line number of byte counted_
};

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A unified diff of two short lists of lines, all in one hunk.
std::string diffLines(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  const std::size_t n = want.size();
  const std::size_t m = got.size();
  // Longest common subsequence, from the ends.
  std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] = want[i] == got[j] ? common[i + 1][j + 1] + 1
                                       : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::string out;
  std::size_t shown = 0;
  const auto line = [&](char mark, const std::string& text) {
    if (shown++ < kMaxDiffLines) out += mark + text + "\n";
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && want[i] == got[j]) {
      line(' ', want[i++]);
      ++j;
    } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
      line('-', want[i++]);
    } else {
      line('+', got[j++]);
    }
  }
  if (shown > kMaxDiffLines) {
    out += "(" + std::to_string(shown - kMaxDiffLines) + " more lines of this turn)\n";
  }
  return out;
}

}  // namespace

Playthrough playInput(const Json::Value& document, SynonymTable& synonyms,
                      const std::string& input, PlayObserver* observer) {
  Playthrough played;
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  Session session(in, out, err);
  TypedRecorder recorder(input, in, &played.typed);
  session.console.setLineObserver(&recorder);
  session.observer = observer;
  session.synonyms.swap(synonyms);
  playGame(session, document);
  session.synonyms.swap(synonyms);
  played.output = out.str();
  return played;
}

std::vector<std::string> splitTurns(const std::string& output) {
  std::vector<std::string> turns;
  std::size_t start = 0;
  for (std::size_t at = output.find(kPromptAndLineFeed); at != std::string::npos;
       at = output.find(kPromptAndLineFeed, start)) {
    turns.push_back(output.substr(start, at + 1 - start));
    start = at + kPromptLength - 1;
  }
  turns.push_back(output.substr(start));
  return turns;
}

std::string describeDifference(const std::string& expected, const Playthrough& actual,
                               const std::string& expectedName) {
  if (expected == actual.output) return "";
  const std::vector<std::string> want = splitTurns(expected);
  const std::vector<std::string> got = splitTurns(actual.output);
  std::size_t turn = 0;
  while (turn < want.size() && turn < got.size() && want[turn] == got[turn]) ++turn;

  std::string where;
  std::string prompt;
  if (turn == 0) {
    where = "at the start, before the first typed line";
  } else if (turn - 1 < actual.typed.size()) {
    const TypedLine& typed = actual.typed[turn - 1];
    where = "line " + std::to_string(typed.number) + ": " + typed.text;
    prompt = "-> " + typed.text;
  } else {
    where = "at the end of input, after the last typed line";
    prompt = "-> ";
  }
  const auto shown = [&](const std::vector<std::string>& turns) {
    return turn < turns.size() ? splitLines(prompt + turns[turn]) : std::vector<std::string>{};
  };
  return where + "\n--- " + expectedName + "\n+++ actual\n" + diffLines(shown(want), shown(got));
}
