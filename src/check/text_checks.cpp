/*
 * Checks the texts of a game and the forms around them: where the search over s: moves stopped at
 * its cap, blanks around the name of an s:, unknown or near-miss directives, objects placed in
 * actions, wide laid-out lines that folding would break, unpaired "%" signs, and malformed overlay
 * conditions. Each check reads one list of Facts and adds findings to the Report. Messages quote
 * the game's texts through quoteText, so they stay short and on one line.
 */
#include <string>

#include "actions/directive.h"
#include "check/authoring.h"
#include "check/checks.h"
#include "check/text_scan.h"
#include "check/values.h"
#include "game/normalize.h"
#include "match/tree_walk.h"
#include "vars/condition.h"

namespace thicket::check {

namespace {

// The directives with a meaning, as "s:, p:, c: and e:".
std::string directiveNames() {
  // kDirectiveLetters is a character array, and sizeof counts its terminating zero, hence the
  // minus one. For four letters the separators run ", ", ", ", " and ", so "and" joins the last
  // two; with one letter there is no separator.
  std::string names;
  const std::size_t count = sizeof kDirectiveLetters - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? " and " : ", ";
    names += kDirectiveLetters[i];
    names += ':';
  }
  return names;
}

bool isKnownLetter(char letter) {
  return letter == kSetLetter || letter == kCommandLetter || letter == kPauseLetter ||
         letter == kEndLetter;
}

// What a text prints, when it prints: a printed text whole, or the body of
// a p: or an e:.
bool printedPart(const TextFact& text, std::string_view* printed) {
  // Letter 0 is a text with no directive, which is printed whole, and a p: or an e: prints its
  // body. Any other directive prints nothing, so it has no layout to check.
  if (text.letter != 0 && text.letter != kPauseLetter && text.letter != kEndLetter) return false;
  *printed = text.body();
  return true;
}

}  // namespace

void checkMovesLimit(const Facts& facts, Report& report) {
  // movesCapped equals the number of s: facts when the cap was never reached. Otherwise it indexes
  // the s: at which the search stopped, and the note is placed there.
  if (facts.movesCapped == facts.sets.size()) return;
  const SetFact& set = facts.sets[facts.movesCapped];
  report.add(Severity::kNote, set.offset, set.path,
             "the search for values that no chain of s: directives reaches stops here, having"
             " taken " + std::to_string(StateMoves::kMaxMoves) +
                 " s: directives; no value is reported as unreachable",
             "check-limit");
}

void checkSetBlanks(const Facts& facts, Report& report) {
  for (const SetFact& set : facts.sets) {
    // A value may start with a blank on purpose, as a piece of text printed
    // after another; around the "=" a blank is a slip.
    if (!hasOuterBlank(set.name)) continue;
    // The value's blanks are judged only when the value is literal. They are mentioned only when
    // the name has a stray blank too.
    const bool valueBlank = set.literal && hasOuterBlank(set.value);
    report.add(Severity::kWarning, set.offset, set.path,
               [&set, valueBlank] {
                 const std::size_t equals = set.body.find('=');
                 std::string detail =
                     "the name " + quoteText(set.name) + " " + outerBlanks(set.name);
                 if (valueBlank) {
                   detail += " and the value " + quoteText(set.value) + " " + outerBlanks(set.value);
                 }
                 // Rebuilds the directive without the blanks. A body "door =open" (name "door ",
                 // value "open" with no blank) gives "s:door=open", keeping the value after "=" as
                 // written. A body with no "=" keeps only the trimmed name.
                 std::string fixed = "s:" + std::string(trimBlanks(set.name));
                 if (equals != std::string::npos) {
                   fixed += "=" + std::string(valueBlank ? trimBlanks(set.value)
                                                         : set.body.substr(equals + 1));
                 }
                 return detail + "; " + kStrayBlankReason + ", so write " + quoteText(fixed) +
                        " unless the blanks are meant";
               },
               "stray-blank");
  }
}

void checkDirectives(const Facts& facts, Report& report) {
  for (const TextFact& text : facts.texts) {
    if (text.letter != 0 && !isKnownLetter(text.letter)) {
      report.add(Severity::kNote, text.offset(), text.path,
                 [letters = std::string(text.text().substr(0, 2))] {
                   return quoteText(letters) + " is no directive (only " + directiveNames() +
                          " are), so the text after the colon is printed";
                 },
                 "unknown-directive");
      continue;
    }
    // A text with a known directive needs no further check.
    if (text.letter != 0) continue;
    const std::string_view near = nearDirective(text.text());
    if (near.empty()) continue;
    report.add(Severity::kWarning, text.offset(), text.path,
               [written = std::string(near)] {
                 return "the text starts with " + quoteText(written) +
                        ", which is no directive, so the whole text is printed; did you mean " +
                        quoteText(std::string(1, lowercaseByte(written[0])) + ":") + "?";
               },
               "near-directive");
  }
}

void checkActionObjects(const Facts& facts, Report& report) {
  for (const ActionObjectFact& object : facts.actionObjects) {
    report.add(Severity::kWarning, object.offset, object.path,
               "this element of an action is an object, which play prints as \"...\": an"
               " action holds texts and arrays of texts, while words, defaults and overlays"
               " belong in a command node",
               "action-object");
  }
}

void checkWideLayout(const Facts& facts, Report& report) {
  for (const TextFact& text : facts.texts) {
    std::string_view printed;
    if (!printedPart(text, &printed)) continue;
    const WideLayout wide = findWideLayout(printed);
    if (wide.line == 0) continue;
    report.add(Severity::kWarning, text.offset(), text.path,
               [wide, whole = printed.find('\n') == std::string_view::npos] {
                 return (whole ? std::string("this text")
                               : "line " + std::to_string(wide.line) + " of this text") +
                        " is " + std::to_string(wide.bytes) + " bytes long and laid out with " +
                        (wide.box ? "box-drawing characters" : "runs of blanks") +
                        "; thicket folds every line longer than 79 bytes (a character of"
                        " several bytes counts as several), which breaks the layout";
               },
               "wide-layout");
  }
}

void checkUnpairedPercent(const Facts& facts, Report& report) {
  // One message serves both plain texts and overlay conditions.
  const char* const detail = "the text has an unpaired \"%\"; it and what follows it stay as written";
  for (const TextFact& text : facts.texts) {
    if (text.unpairedPercent) {
      report.add(Severity::kWarning, text.offset(), text.path, detail, "unpaired-percent");
    }
  }
  for (const ConditionFact& condition : facts.ifs) {
    if (condition.unpairedPercent) {
      report.add(Severity::kWarning, condition.offset, condition.path, detail, "unpaired-percent");
    }
  }
}

void checkConditionForms(const Facts& facts, Report& report) {
  for (const OverlayFact& overlay : facts.overlays) {
    // An overlay whose value yields no condition through conditionOf is reported at the start of
    // that value.
    if (conditionOf(*overlay.value) != nullptr) continue;
    report.add(Severity::kWarning, static_cast<std::size_t>(overlay.value->getOffsetStart()),
               overlay.path, "the overlay has no \"*if*\" condition, so it is never active",
               "bad-condition");
  }
  for (const ConditionFact& condition : facts.ifs) {
    // A condition that is not a text is reported at its key, naming the JSON kind it has, as in
    // "an array".
    if (!condition.isText) {
      report.add(Severity::kWarning, keyOffset(facts, *condition.value), condition.path,
                 std::string("the condition is ") + kindName(*condition.value) +
                     ", not a text of the form name=value, so the overlay is never active",
                 "bad-condition");
      continue;
    }
    const std::string_view kept = condition.text;
    const Condition parsed = parseCondition(kept);
    // A condition built by substitution is not searched for an operator.
    const std::string_view written =
        parsed.substituted ? std::string_view() : conditionOperator(kept);
    if (!written.empty()) {
      report.add(Severity::kWarning, condition.offset, condition.path,
                 [kept, written] {
                   std::string detail =
                       "the condition " + quoteText(kept) + " is written with " +
                       quoteText(written) +
                       ", which thicket does not have: a condition is name=value and tests"
                       " only that the variable holds the value, so ";
                   // The name is what precedes the first "=" and the value is everything after it.
                   // So "door==open" tests whether "door" holds "=open", and the suggestion drops
                   // the value's first byte to give "door=open".
                   const std::size_t equals = kept.find('=');
                   if (equals == std::string_view::npos) {
                     return detail + "this one holds no \"=\" and the overlay is never active";
                   }
                   const std::string_view name = kept.substr(0, equals);
                   const std::string_view value = kept.substr(equals + 1);
                   detail += "this one tests whether " + quoteText(name) + " holds " +
                             quoteText(value);
                   if (written == "==") {
                     detail += "; write " +
                               quoteText(std::string(name) + "=" + std::string(value.substr(1)));
                   }
                   return detail;
                 },
                 "condition-operator");
      continue;
    }
    // A reference may bring the "=" in with its value, or build the name;
    // such a condition is not judged.
    if (parsed.split || parsed.substituted) continue;
    // This is reached only when parseCondition reported neither split nor substituted for the
    // text.
    report.add(Severity::kWarning, condition.offset, condition.path,
               [kept] {
                 return "the condition " + quoteText(kept) +
                        " holds no \"=\", so the overlay is never active";
               },
               "bad-condition");
  }
}

}  // namespace thicket::check
