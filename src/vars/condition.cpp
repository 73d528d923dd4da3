#include "vars/condition.h"

namespace thicket {

Condition parseCondition(std::string_view text) {
  Condition condition;
  condition.text = text;
  const std::size_t percent = text.find('%');
  const std::size_t equals = text.find('=');
  condition.substituted = percent != std::string_view::npos;
  if (equals != std::string_view::npos && equals < percent) {
    condition.split = true;
    condition.name = text.substr(0, equals);
    condition.value = text.substr(equals + 1);
  }
  return condition;
}

bool conditionHolds(const VariableTable& variables, const Condition& condition,
                    std::string* nameScratch, WorkBudget& budget) {
  budget.charge(1);
  budget.chargeBytes(condition.text.size());
  if (!condition.substituted) {
    return condition.split && lookupOr(variables, condition.name, "") == condition.value;
  }
  // A reference may bring the "=" with its value: the name is gathered up to
  // the first "=" of the substituted text, and what follows is compared with
  // the named variable's value piece by piece.
  nameScratch->clear();
  bool split = false;
  bool equal = true;
  std::string_view held;
  std::size_t matched = 0;
  forEachSubstitutedPiece(variables, condition.text, [&](std::string_view piece) {
    budget.chargeBytes(piece.size());
    if (!split) {
      const std::size_t equals = piece.find('=');
      if (equals == std::string_view::npos) {
        nameScratch->append(piece.data(), piece.size());
        return true;
      }
      nameScratch->append(piece.data(), equals);
      split = true;
      held = lookupOr(variables, std::string_view(*nameScratch), "");
      piece.remove_prefix(equals + 1);
    }
    if (piece.size() > held.size() - matched || held.compare(matched, piece.size(), piece) != 0) {
      equal = false;
      return false;
    }
    matched += piece.size();
    return true;
  });
  return split && equal && matched == held.size();
}

}  // namespace thicket
