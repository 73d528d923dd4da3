#include "testrun/replay.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <utility>

#include "actions/play_game.h"
#include "actions/session.h"
#include "console/console.h"
#include "console/escape.h"
#include "testrun/line_diff.h"

namespace thicket::testrun {

namespace {

// The prompt as it stands in output: written before a read, with the line
// feed written after it.
constexpr char kPromptAndLineFeed[] = "\n-> \n";
constexpr std::size_t kPromptLength = sizeof kPromptAndLineFeed - 1;

// Lines of a diff shown at most, so that a turn that prints a book stays short.
constexpr std::size_t kMaxDiffLines = 60;

// Unchanged lines shown on each side of a change.
constexpr std::size_t kContextLines = 3;

// Lines of the changed part of a turn compared at most, so that what the
// comparison holds stays some tens of megabytes.
constexpr std::size_t kMaxComparedLines = std::size_t{1} << 18;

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

// Calls each(line) for each line of text, with its line feed but the last,
// which may lack one.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    each(text.substr(start, end - start));
    start = end;
  }
}

std::size_t countLines(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
         (text.empty() || text.back() == '\n' ? 0 : 1);
}

bool atLineStart(std::string_view text, std::size_t at) { return at == 0 || text[at - 1] == '\n'; }

// Writes the lines of a diff, escaped, up to kMaxDiffLines, and then how
// many more there were; the lines past the limit are only counted.
class DiffWriter {
 public:
  // A line of a turn after its mark; one without a line feed is said to be.
  void line(char mark, std::string_view text) {
    const bool ended = !text.empty() && text.back() == '\n';
    if (ended) text.remove_suffix(1);
    // Past the limit a line is only counted.
    note(count_ < kMaxDiffLines ? mark + escapeForDisplay(text) : std::string());
    if (!ended) note("\\ No newline at end of file");
  }

  void note(const std::string& text) {
    if (count_++ < kMaxDiffLines) out_ += text + "\n";
  }

  // Lines the same on both sides: the first `before` and the last `after`
  // shown, those between counted, unless that would hide just one.
  void same(std::string_view text, std::size_t before, std::size_t after) {
    const std::size_t total = countLines(text);
    std::size_t k = 0;
    forEachLine(text, [&](std::string_view line) {
      if (total <= before + after + 1 || k < before || k >= total - after) {
        this->line(' ', line);
      } else if (k == before) {
        note("(" + std::to_string(total - before - after) + " unchanged lines)");
      }
      ++k;
    });
  }

  void all(char mark, std::string_view text) {
    forEachLine(text, [&](std::string_view line) { this->line(mark, line); });
  }

  std::string finish() {
    if (count_ > kMaxDiffLines) {
      out_ += "(" + std::to_string(count_ - kMaxDiffLines) + " more lines of this turn)\n";
    }
    return std::move(out_);
  }

 private:
  std::string out_;
  std::size_t count_ = 0;
};

// The changed part of two turns, whose first lines and last lines differ,
// in a diff's lines; a part of more than kMaxComparedLines lines is shown as
// removed and added whole.
void writeChanges(std::string_view want, std::string_view got, DiffWriter& writer) {
  if (countLines(want) + countLines(got) > kMaxComparedLines) {
    writer.all('-', want);
    writer.all('+', got);
    return;
  }
  std::vector<std::string_view> a;
  std::vector<std::string_view> b;
  forEachLine(want, [&](std::string_view line) { a.push_back(line); });
  forEachLine(got, [&](std::string_view line) { b.push_back(line); });
  const LineEdit edit = diffLines(a, b);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    std::size_t same = 0;
    while (i + same < a.size() && j + same < b.size() && !edit.removed[i + same] &&
           !edit.added[j + same]) {
      ++same;
    }
    if (same > 0) {
      // Lines of a turn lie one after the other in its text.
      const char* end = a[i + same - 1].data() + a[i + same - 1].size();
      writer.same(std::string_view(a[i].data(), static_cast<std::size_t>(end - a[i].data())),
                  kContextLines, kContextLines);
    }
    i += same;
    j += same;
    for (; i < a.size() && edit.removed[i]; ++i) writer.line('-', a[i]);
    for (; j < b.size() && edit.added[j]; ++j) writer.line('+', b[j]);
  }
}

// A unified diff of two turns, in one hunk: each change with kContextLines
// unchanged lines either side, and a longer run of unchanged lines said by
// its count. The lines the same at the head and at the tail are cut off
// first, as text, so that one changed line in a long turn is found at once.
std::string diffTurns(std::string_view want, std::string_view got) {
  const std::size_t common = static_cast<std::size_t>(
      std::mismatch(want.begin(), want.begin() + std::min(want.size(), got.size()), got.begin())
          .first -
      want.begin());
  const std::size_t headEnd = want.substr(0, common).rfind('\n') + 1;  // npos + 1 is 0
  const std::string_view head = want.substr(0, headEnd);
  want.remove_prefix(headEnd);
  got.remove_prefix(headEnd);

  std::size_t tailLength = 0;
  while (tailLength < want.size() && tailLength < got.size() &&
         want[want.size() - 1 - tailLength] == got[got.size() - 1 - tailLength]) {
    ++tailLength;
  }
  // The tail starts with a line of both turns.
  while (tailLength > 0 && !(atLineStart(want, want.size() - tailLength) &&
                             atLineStart(got, got.size() - tailLength))) {
    const std::size_t feed = want.substr(want.size() - tailLength).find('\n');
    tailLength = feed == std::string_view::npos ? 0 : tailLength - feed - 1;
  }
  const std::string_view tail = want.substr(want.size() - tailLength);
  want.remove_suffix(tailLength);
  got.remove_suffix(tailLength);

  DiffWriter writer;
  writer.same(head, 0, kContextLines);
  writeChanges(want, got, writer);
  writer.same(tail, kContextLines, 0);
  return writer.finish();
}

// An output stream's buffer that appends to a string up to a length and
// fails past it, so that the console stops the game.
class BoundedOutput : public std::streambuf {
 public:
  BoundedOutput(std::string* text, std::size_t maxBytes) : text_(text), maxBytes_(maxBytes) {}

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    const std::size_t room = maxBytes_ - text_->size();
    const std::size_t taken = std::min(room, static_cast<std::size_t>(count));
    text_->append(bytes, taken);
    return static_cast<std::streamsize>(taken);
  }

  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (text_->size() >= maxBytes_) return traits_type::eof();
    text_->push_back(traits_type::to_char_type(c));
    return c;
  }

 private:
  std::string* text_;
  std::size_t maxBytes_;
};

// The turns of an output one after the other, as splitTurns cuts them, seen
// in place.
class TurnReader {
 public:
  explicit TurnReader(std::string_view output) : output_(output) {}

  // The next turn in *turn; false when there is none left.
  bool next(std::string_view* turn) {
    if (start_ > output_.size()) return false;
    const std::size_t at = output_.find(kPromptAndLineFeed, start_);
    if (at == std::string_view::npos) {
      *turn = output_.substr(start_);
      start_ = output_.size() + 1;
    } else {
      *turn = output_.substr(start_, at + 1 - start_);
      start_ = at + kPromptLength - 1;
    }
    return true;
  }

 private:
  std::string_view output_;
  std::size_t start_ = 0;  // past the end once the last turn is taken
};

}  // namespace

Playthrough playInput(const Game& game, const std::string& input, PlayObserver* observer,
                      std::size_t maxBytes) {
  Playthrough played;
  playInputInto(game, input, observer, maxBytes, &played);
  return played;
}

void playInputInto(const Game& game, const std::string& input, PlayObserver* observer,
                   std::size_t maxBytes, Playthrough* played) {
  std::istringstream in(input);
  BoundedOutput buffer(&played->output, maxBytes + 1);
  std::ostream out(&buffer);
  std::ostringstream err;
  Session session(in, out, err, game);
  TypedRecorder recorder(input, in, &played->typed);
  session.console.setLineObserver(&recorder);
  session.observer = observer;
  playGame(session);
  played->cut = played->output.size() > maxBytes;
  const auto at = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
  played->unread = at < 0 ? 0 : input.size() - std::min(input.size(), static_cast<std::size_t>(at));
}

std::vector<std::string> splitTurns(const std::string& output) {
  std::vector<std::string> turns;
  TurnReader reader(output);
  for (std::string_view turn; reader.next(&turn);) turns.emplace_back(turn);
  return turns;
}

std::string describeDifference(const std::string& expected, const Playthrough& actual,
                               const std::string& expectedName) {
  if (expected == actual.output) return "";
  // Only the turn that differs first is looked at, so only it is copied.
  TurnReader wantTurns(expected);
  TurnReader gotTurns(actual.output);
  std::string_view want;
  std::string_view got;
  std::size_t turn = 0;
  bool hasWant = wantTurns.next(&want);
  bool hasGot = gotTurns.next(&got);
  for (; hasWant && hasGot && want == got; ++turn) {
    hasWant = wantTurns.next(&want);
    hasGot = gotTurns.next(&got);
  }

  std::string where;
  std::string prompt;
  if (turn == 0) {
    where = "at the start, before the first typed line";
  } else if (turn - 1 < actual.typed.size()) {
    const TypedLine& typed = actual.typed[turn - 1];
    where = "line " + std::to_string(typed.number) + ": " + escapeForDisplay(typed.text);
    prompt = "-> " + typed.text;
  } else {
    where = "at the end of input, after the last typed line";
    prompt = "-> ";
  }
  const auto shown = [&](bool has, std::string_view text) {
    return has ? prompt + std::string(text) : std::string();
  };
  return where + "\n--- " + escapeForDisplay(expectedName) + "\n+++ actual\n" +
         diffTurns(shown(hasWant, want), shown(hasGot, got));
}

}  // namespace thicket::testrun
