// The checks: each reads the facts of one game file and adds what it finds
// to the report. checkGame runs them in the order below, which is also the
// order of their findings at one place in the file.
#ifndef CHECK_CHECKS_H_
#define CHECK_CHECKS_H_

#include "check/facts.h"
#include "check/report.h"

namespace thicket::check {

// Separators (syntax_checks.cpp).
// dropped-token, trailing-comma: what the reader takes for a comma between
// members, though it is no comma or stands after the last one.
void checkSeparators(const Facts& facts, Report& report);

// Keys (key_checks.cpp).
// duplicate-key, case-collision: keys that loading loses.
void checkRepeatedKeys(const Facts& facts, Report& report);
// null-member, unknown-member: top-level members that are not read.
void checkTopLevelMembers(const Facts& facts, Report& report);
// misplaced-if, unknown-reserved-word, near-reserved-word, untypable-key:
// keys that no typed word can equal.
void checkKeyWords(const Facts& facts, Report& report);
// untypable-path: keys that no typed line is long enough to reach.
void checkUntypablePaths(const Facts& facts, Report& report);
// null-member, bad-overlay: members of the tree that count as absent.
void checkAbsentMembers(const Facts& facts, Report& report);
// default-member: members of a "" default's object, which matching never reads.
void checkDefaultMembers(const Facts& facts, Report& report);
// substitute-key: keys that only their substitute reaches.
void checkSubstituteKeys(const Facts& facts, Report& report);

// Texts and conditions (text_checks.cpp).
// check-limit: where the moves of the state machines stop being counted.
void checkMovesLimit(const Facts& facts, Report& report);
// stray-blank: blanks around the name of an s:.
void checkSetBlanks(const Facts& facts, Report& report);
// unknown-directive, near-directive: texts that print instead of acting.
void checkDirectives(const Facts& facts, Report& report);
// action-object: objects among the elements of an action.
void checkActionObjects(const Facts& facts, Report& report);
// wide-layout: printed texts whose layout folding breaks.
void checkWideLayout(const Facts& facts, Report& report);
// unpaired-percent: texts and conditions with a "%" left alone.
void checkUnpairedPercent(const Facts& facts, Report& report);
// bad-condition, condition-operator: overlays that are never active by the
// form of their condition.
void checkConditionForms(const Facts& facts, Report& report);

// Synonyms (synonym_checks.cpp): reversed-synonym, unused-synonym,
// untypable-synonym, conflicting-synonym, misleading-abbreviation.
void checkSynonyms(const Facts& facts, Report& report);

// Variables and values (value_checks.cpp).
// unset-variable, unread-variable.
void checkVariables(const Facts& facts, Report& report);
// stray-blank, never-set-value: tested values that no s: gives.
void checkTestedValues(const Facts& facts, Report& report);
// unreachable-value: tested values that no chain of s: reaches.
void checkStates(const Facts& facts, Report& report);
// near-tested-value: set values one slip away from a tested one.
void checkNearTestedValues(const Facts& facts, Report& report);

// c: lines (command_checks.cpp).
// command-loop, check-limit: c: lines that run their own action.
void checkCommandLoops(const Facts& facts, Report& report);
// command-loop, check-limit: c: lines that run each other.
void checkCommandCycles(const Facts& facts, Report& report);
// command-before-set: c: lines matched before the s: they depend on.
void checkCommandsBeforeSets(const Facts& facts, Report& report);
// unknown-command-word: c: lines whose written words are no word of the tree.
void checkCommandWords(const Facts& facts, Report& report);

}  // namespace thicket::check

#endif  // CHECK_CHECKS_H_
