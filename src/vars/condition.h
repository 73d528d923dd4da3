// Overlay conditions: "name=value" holds while the variable name holds exactly
// value, after the references in the condition have been substituted.
#ifndef VARS_CONDITION_H_
#define VARS_CONDITION_H_

#include <string>
#include <string_view>

#include "vars/variable_table.h"
#include "vars/work_budget.h"

namespace thicket {

// A condition read once, as written. The views point into the text given to
// parseCondition and live as long as it.
struct Condition {
  std::string_view text;
  bool substituted = false;  // holds a "%": the value, or the name too, comes from variables
  bool split = false;        // its first "=" stands before any "%", so the name is as written
  std::string_view name;     // when split: the bytes before the first "="
  std::string_view value;    // when split: the bytes after it, before substitution
};

Condition parseCondition(std::string_view text);

// What a condition written without references tells before any variable is
// read. Without "=" it never holds; with a value that is not empty it holds
// exactly while its variable holds that value.
inline bool neverHolds(const Condition& condition) {
  return !condition.substituted && !condition.split;
}
inline bool holdsExactlyOnItsValue(const Condition& condition) {
  return !condition.substituted && condition.split && !condition.value.empty();
}

// True when the condition holds: after substitution, the variable named by
// the bytes before the first "=" (unset reads as "") equals the bytes after
// it, byte for byte. A condition without "=" never holds. Values are compared
// where they stand, never copied; a name built from references is gathered in
// *nameScratch. Charges the test and the bytes it reads to budget.
bool conditionHolds(const VariableTable& variables, const Condition& condition,
                    std::string* nameScratch, WorkBudget& budget);

}  // namespace thicket

#endif  // VARS_CONDITION_H_
