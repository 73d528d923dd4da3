/*
 * Finds problems in what a game prints. gather walks the whole document once and collects the
 * names that s: directives set. check then scans each printed text, against the variables of the
 * moment, for references that print "[NULL]", words longer than the fold width and wide laid-out
 * lines. keep records each problem once per action, code and position, up to kMaxOutputProblems,
 * and report lists them by their offset in the file, followed by a count of those past the cap.
 */
#include "testrun/output_checks.h"

#include <algorithm>
#include <vector>

#include "actions/directive.h"
#include "check/finding.h"
#include "check/text_scan.h"
#include "console/console.h"
#include "vars/variable_table.h"

namespace thicket::testrun {

namespace {

// An unset reference to this name is reported as not set yet rather than as a stray pair, even
// though no s: sets it.
constexpr char kRemainder[] = "remainder";
// Blanks in a row that read as layout rather than as the end of a sentence.
constexpr std::size_t kLayoutBlanks = 3;

// True when bytes at i start a box-drawing character, U+2500 to U+257F.
bool boxDrawingAt(std::string_view text, std::size_t i) {
  // The bound i + 2 < size keeps the third byte inside the text. The UTF-8 form of U+2500 to
  // U+257F is E2 94 xx or E2 95 xx, so the first two bytes decide the range.
  return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xe2 &&
         (static_cast<unsigned char>(text[i + 1]) == 0x94 ||
          static_cast<unsigned char>(text[i + 1]) == 0x95);
}

// A line reads as laid out when it holds kLayoutBlanks spaces in a row or any box-drawing
// character, as a table row would.
bool holdsLayout(std::string_view line) {
  if (line.find(std::string(kLayoutBlanks, ' ')) != std::string_view::npos) return true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (boxDrawingAt(line, i)) return true;
  }
  return false;
}

}  // namespace

OutputChecks::OutputChecks(const Json::Value& document) { gather(document); }

void OutputChecks::gather(const Json::Value& value) {
  if (value.isObject() || value.isArray()) {
    for (const Json::Value& member : value) gather(member);
    return;
  }
  const char* begin = nullptr;
  const char* end = nullptr;
  // Only a directive has ":" as its second byte: every other text is passed
  // over without a copy.
  if (!value.isString() || !value.getString(&begin, &end) || end - begin < 2 || begin[1] != ':') {
    return;
  }
  Directive directive;
  if (!parseDirective(std::string(begin, end), &directive) || directive.letter != kSetLetter) {
    return;
  }
  // The name is the body up to the first '='. With no '=', find gives npos and substr takes the
  // whole body.
  const std::string name = directive.body.substr(0, directive.body.find('='));
  // A name built from a reference could stand for any name, so from then on every unset reference
  // is reported as not set yet instead of as stray.
  if (name.find('%') != std::string::npos) anyName_ = true;
  setNames_.insert(name);
}

void OutputChecks::keep(const Json::Value& action, std::size_t at, const std::string& message,
                        const char* code, const std::function<std::string()>& where) {
  // With this key, a problem is kept once per action, code and position, however many states show
  // it.
  const auto key = std::make_tuple(&action, std::string(code), at);
  if (seen_.count(key) > 0) return;
  if (seen_.size() >= kMaxOutputProblems) {
    // Counted once each as well: the key is kept with no walkthrough.
    ++unlisted_;
    seen_.emplace(key, Problem{check::kNoOffset, "", "", ""});
    return;
  }
  // A byte of the text is placed exactly when the file writes the text
  // without escapes; else the text's opening quote is shown.
  std::size_t offset = static_cast<std::size_t>(action.getOffsetStart());
  // raw is the length of the action's source, quotes included. It equals the string's size plus
  // two only when no escape changed the length: for "ab", raw is 4 and size is 2, so byte at lies
  // at offset + 1 + at.
  const std::size_t raw = static_cast<std::size_t>(action.getOffsetLimit()) - offset;
  if (at != std::string::npos && action.isString() && raw == action.asString().size() + 2) {
    offset += 1 + at;
  }
  // where is called only here, so the text of a walkthrough is built once per problem kept and
  // never for a repeat.
  seen_.emplace(key, Problem{offset, message, code, where()});
}

void OutputChecks::check(const Json::Value& action, std::string_view text,
                         const VariableTable& variables,
                         const std::function<std::string()>& where) {
  // A text without references prints as it stands, the same each time.
  if (text.find('%') == std::string_view::npos && !checkedPlain_.insert(&action).second) return;
  // Where text stands in the action's own text: after "x:" for a directive.
  const char* begin = nullptr;
  const char* end = nullptr;
  // When the action's string is longer than text, text is taken to follow a two-byte "x:" prefix,
  // so reference offsets gain 2.
  const bool directive = action.isString() && action.getString(&begin, &end) &&
                         static_cast<std::size_t>(end - begin) > text.size();
  const std::size_t base = directive ? 2 : 0;
  std::size_t resume = 0;
  std::size_t open = 0;
  std::size_t close = 0;
  while (nextReference(text, resume, &open, &close)) {
    const std::string_view name = text.substr(open + 1, close - open - 1);
    resume = close + 1;
    if (variables.find(name) != nullptr) continue;
    const std::string quoted = check::quoteText(text.substr(open, close - open + 1));
    if (anyName_ || name == kRemainder || setNames_.count(name) > 0) {
      keep(action, base + open, "printed \"[NULL]\": " + quoted + " is not set yet", "printed-null",
           where);
    } else {
      keep(action, base + open,
           "the \"%\" pair " + quoted + " printed \"[NULL]\": no s: sets " +
               check::quoteText(name),
           "stray-percent", where);
    }
  }
  const std::string printed = substituteVariables(variables, text);
  std::size_t run = 0;
  // Letting i reach printed.size() closes the last run at the end of the text, so a long final
  // word is caught too. Only the first such word is reported.
  for (std::size_t i = 0; i <= printed.size(); ++i) {
    if (i < printed.size() && printed[i] != ' ' && printed[i] != '\n') {
      ++run;
      continue;
    }
    if (run > kDefaultWrapWidth) {
      keep(action, std::string::npos,
           "the fold cuts a word: " + std::to_string(run) + " bytes without a blank, " +
               check::quoteText(std::string_view(printed).substr(i - run, run)),
           "fold-cut", where);
      break;
    }
    run = 0;
  }
  std::size_t start = 0;
  // start <= size also visits the empty line after a trailing newline, and end + 1 past the size
  // ends the loop.
  while (start <= printed.size()) {
    std::size_t end = printed.find('\n', start);
    if (end == std::string::npos) end = printed.size();
    const std::string_view line = std::string_view(printed).substr(start, end - start);
    if (line.size() > kDefaultWrapWidth && holdsLayout(line)) {
      keep(action, std::string::npos,
           "a line of " + std::to_string(line.size()) + " bytes laid out with runs of blanks "
           "or box-drawing is folded at " + std::to_string(kDefaultWrapWidth) + ": " +
               check::quoteText(line),
           "wide-layout", where);
      break;
    }
    start = end + 1;
  }
}

std::string OutputChecks::report(const std::string& gamePath, const std::string& text) const {
  std::vector<const Problem*> problems;
  // Entries with an empty code stand for problems past the cap and are counted only in unlisted_.
  for (const auto& [key, problem] : seen_) {
    if (!problem.code.empty()) problems.push_back(&problem);
  }
  // stable_sort keeps problems that share an offset in the order that seen_ gives them.
  std::stable_sort(problems.begin(), problems.end(), [](const Problem* a, const Problem* b) {
    return a->offset < b->offset;
  });
  const check::LineIndex lines(text);
  std::string out;
  for (const Problem* problem : problems) {
    out += check::formatFinding(gamePath, &lines,
                         check::Finding{check::Severity::kWarning, problem->offset,
                                 problem->message + "; shown by " + problem->where, problem->code});
  }
  if (unlisted_ > 0) out += "output: " + std::to_string(unlisted_) + " more problems\n";
  return out;
}

}  // namespace thicket::testrun
