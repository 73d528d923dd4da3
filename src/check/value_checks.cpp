#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/checks.h"
#include "check/spelling.h"
#include "check/text_scan.h"
#include "check/values.h"
#include "game/normalize.h"

namespace thicket::check {

namespace {

// The name of names nearest to name, within one edit for a name of up to
// four bytes and two for a longer one, with the place where it is first
// used; null when none is that near. The first in byte order wins a tie.
const std::pair<const std::string_view, std::size_t>* nearestName(
    const std::map<std::string_view, std::size_t>& names, std::string_view name) {
  const std::pair<const std::string_view, std::size_t>* nearest = nullptr;
  std::size_t distance = 3;
  for (const auto& entry : names) {
    const std::size_t limit = entry.first.size() <= 4 ? 1 : 2;
    const std::size_t edits = editDistance(name, entry.first, limit);
    if (edits <= limit && edits < distance) {
      nearest = &entry;
      distance = edits;
    }
  }
  return nearest;
}

// The s: directives that give name a value written out, by name, in file
// order; made when first asked for.
class SetsByName {
 public:
  explicit SetsByName(const Facts& facts) : facts_(facts) {}
  const std::vector<const SetFact*>& of(std::string_view name) {
    if (!made_) {
      for (const SetFact& set : facts_.sets) {
        if (set.literal) byName_[set.name].push_back(&set);
      }
      made_ = true;
    }
    static const std::vector<const SetFact*> kNone;
    const auto it = byName_.find(name);
    return it == byName_.end() ? kNone : it->second;
  }

 private:
  const Facts& facts_;
  bool made_ = false;
  std::map<std::string_view, std::vector<const SetFact*>> byName_;
};

// Whether two values differ by letter case or outer blanks alone, or by one
// or two edits (one for values of up to four bytes). Nothing is copied: a
// long value is met by many tests.
bool neighbouring(std::string_view a, std::string_view b) {
  const std::string_view trimmedA = trimBlanks(a);
  const std::string_view trimmedB = trimBlanks(b);
  if (trimmedA.size() == trimmedB.size() &&
      std::equal(trimmedA.begin(), trimmedA.end(), trimmedB.begin(),
                 [](char x, char y) { return lowercaseByte(x) == lowercaseByte(y); })) {
    return true;
  }
  // editDistance gives up at once on values whose sizes are too far apart.
  const std::size_t limit = std::max(a.size(), b.size()) <= 4 ? 1 : 2;
  return editDistance(a, b, limit) <= limit;
}

}  // namespace

void checkVariables(const Facts& facts, Report& report) {
  // Each name with the place it is first set or read at. "remainder" is set
  // by matching before every chosen action.
  std::map<std::string_view, std::size_t> setNames{{"remainder", kNoOffset}};
  std::map<std::string_view, std::size_t> readNames{{"remainder", kNoOffset}};
  for (const SetFact& set : facts.sets) setNames.emplace(set.name, set.offset);
  for (const VariableUse& use : facts.reads) readNames.emplace(use.name, use.offset);
  // A name used one way and nearly spelt the other way is told with it. The
  // message is made once the maps are gone: it keeps the name (a view into
  // the facts) and its place.
  const auto didYouMean = [&report](const std::pair<const std::string_view, std::size_t>* near,
                                    const char* what) {
    if (near == nullptr) return std::string();
    std::string text = "; did you mean " + quoteText(near->first);
    if (near->second != kNoOffset) {
      text += ", " + std::string(what) + " at " + report.lineAndColumn(near->second);
    }
    return text + "?";
  };
  for (const VariableUse& use : facts.reads) {
    if (setNames.count(use.name) != 0) continue;
    const auto* near = nearestName(setNames, use.name);
    report.add(Severity::kWarning, use.offset, use.path,
               [&use, meant = didYouMean(near, "set")] {
                 return "the variable " + quoteText(use.name) +
                        " is read, but no s: directive sets it" + meant;
               },
               "unset-variable");
    if (near != nullptr && near->second != kNoOffset) report.relate({near->second});
  }
  for (const SetFact& set : facts.sets) {
    if (readNames.count(set.name) != 0) continue;
    const auto* near = nearestName(readNames, set.name);
    report.add(Severity::kWarning, set.offset, set.path,
               [&set, meant = didYouMean(near, "read")] {
                 return "the variable " + quoteText(set.name) + " is set, but nothing reads it" +
                        meant;
               },
               "unread-variable");
    if (near != nullptr && near->second != kNoOffset) report.relate({near->second});
  }
}

void checkTestedValues(const Facts& facts, Report& report) {
  const AssignableValues& assignable = facts.assignable;
  SetsByName setsByName(facts);
  for (const WrittenValue& test : facts.tested) {
    const bool nameBlank = hasOuterBlank(test.name);
    const bool valueBlank = hasOuterBlank(test.value) && !assignable.canHold(test.name, test.value);
    if (nameBlank || valueBlank) {
      report.add(Severity::kWarning, test.offset, test.path,
                 [&test, nameBlank, valueBlank] {
                   std::string detail;
                   if (nameBlank) {
                     detail = "the name " + quoteText(test.name) + " " + outerBlanks(test.name);
                   }
                   if (valueBlank) {
                     detail += std::string(nameBlank ? " and " : "") + "the value " +
                               quoteText(test.value) + " " + outerBlanks(test.value);
                   }
                   const std::string fixed =
                       std::string(trimBlanks(test.name)) + "=" +
                       std::string(valueBlank ? trimBlanks(test.value) : test.value);
                   return detail + "; " + kStrayBlankReason + ", so write " +
                          quoteText(fixed) + " unless the blanks are meant";
                 },
                 "stray-blank");
      continue;
    }
    if (test.name == "remainder" || !assignable.isSet(test.name) ||
        assignable.canHold(test.name, test.value)) {
      continue;
    }
    const std::string_view* near = assignable.nearValue(test.name, test.value);
    // The s: directives that set a value next to the tested one: the likely
    // cause, told as related places.
    std::vector<std::size_t> causes;
    for (const SetFact* set : setsByName.of(test.name)) {
      if (neighbouring(set->value, test.value)) causes.push_back(set->offset);
    }
    report.add(Severity::kWarning, test.offset, test.path,
               [&assignable, &test, &report, near, first = causes.empty() ? kNoOffset : causes[0]] {
                 const std::string tested = assignmentText(test.name, test.value);
                 const std::string place =
                     first == kNoOffset ? std::string() : "the s: at " + report.lineAndColumn(first);
                 if (near != nullptr) {
                   return "the game sets " + assignmentText(test.name, *near) +
                          (place.empty() ? "" : " (" + place + ")") + ", never " + tested +
                          "; values compare exactly, letter case and blanks included, so the"
                          " overlay is never active";
                 }
                 const std::set<std::string_view>& given = assignable.valuesOf(test.name);
                 std::string detail = "no s: directive sets " + tested + " (the game gives " +
                                      quoteText(test.name) + " only ";
                 std::size_t listed = 0;
                 const std::size_t shown = given.size() <= 5 ? given.size() : 3;
                 for (const std::string_view value : given) {
                   if (listed == shown) break;
                   detail += (listed == 0 ? "" : listed + 1 == given.size() ? " and " : ", ") +
                             quoteText(value);
                   ++listed;
                 }
                 if (given.size() > listed) {
                   detail += " and " + std::to_string(given.size() - listed) + " more";
                 }
                 detail += ")";
                 if (!place.empty()) detail += "; " + place + " sets a value near it";
                 return detail + ", so the overlay is never active";
               },
               "never-set-value");
    if (!causes.empty()) report.relate(std::move(causes));
  }
}

void checkStates(const Facts& facts, Report& report) {
  if (facts.movesCapped != facts.sets.size()) return;
  const AssignableValues& assignable = facts.assignable;
  // Per variable: the values reached, and the values each value is set from.
  struct Machine {
    ValueSet reached;
    std::unordered_map<std::string_view, ValueSet> fromOf;
  };
  std::unordered_map<std::string_view, Machine> machines;
  for (const WrittenValue& test : facts.tested) {
    if (test.value.empty() || test.name == "remainder" || assignable.isAnything(test.name) ||
        !assignable.isSet(test.name) || !assignable.canHold(test.name, test.value)) {
      continue;
    }
    auto it = machines.find(test.name);
    if (it == machines.end()) {
      it = machines.emplace(test.name, Machine()).first;
      it->second.reached = facts.moves.reachable(test.name);
      for (const Move& move : facts.moves.movesOf(test.name)) {
        if (!move.fromAny) it->second.fromOf[move.to].insert(move.from);
      }
    }
    if (it->second.reached.count(test.value) != 0) continue;
    // The values it is set from; none of them is reached either.
    const ValueSet& from = it->second.fromOf[test.value];
    std::vector<std::string_view> named;
    for (const std::string_view value : from) {
      if (named.size() == 3) break;
      named.push_back(value);
    }
    report.add(Severity::kWarning, test.offset, test.path,
               [&test, named = std::move(named), count = from.size()] {
                 std::string detail = "no chain of s: directives from the start reaches " +
                                      assignmentText(test.name, test.value) +
                                      ": the game sets it only while " + quoteText(test.name) +
                                      " holds ";
                 for (std::size_t listed = 0; listed < named.size(); ++listed) {
                   detail += (listed == 0 ? "" : listed + 1 == count ? " or " : ", ") +
                             quoteText(named[listed]);
                 }
                 if (count > named.size()) {
                   detail += " or " + std::to_string(count - named.size()) + " more";
                 }
                 return detail + ", and no chain reaches " + (count == 1 ? "that" : "those") +
                        " either, so the overlay is never active";
               },
               "unreachable-value");
  }
}

void checkNearTestedValues(const Facts& facts, Report& report) {
  // Per name: the tested values by their form without case and outer blanks.
  std::map<std::string_view, std::map<std::string, const WrittenValue*>> tested;
  std::set<std::pair<std::string_view, std::string_view>> exact;
  for (const WrittenValue& test : facts.tested) {
    exact.emplace(test.name, test.value);
    std::string folded(trimBlanks(test.value));
    tested[test.name].emplace(lowercaseInPlace(folded), &test);
  }
  for (const SetFact& set : facts.sets) {
    if (!set.literal || exact.count({set.name, set.value}) != 0) continue;
    const auto byName = tested.find(set.name);
    if (byName == tested.end()) continue;
    std::string folded(trimBlanks(set.value));
    const auto near = byName->second.find(lowercaseInPlace(folded));
    // A tested value that nothing sets is reported at the test.
    if (near == byName->second.end() ||
        !facts.assignable.canHold(set.name, near->second->value)) {
      continue;
    }
    const WrittenValue* test = near->second;
    report.add(Severity::kWarning, set.offset, set.path,
               [&report, &set, test] {
                 return "this s: gives " + quoteText(set.name) + " the value " +
                        quoteText(set.value) + ", which no condition tests, while the condition at " +
                        report.lineAndColumn(test->offset) + " tests " +
                        assignmentText(test->name, test->value) +
                        "; values compare exactly, letter case and blanks included, so write " +
                        quoteText("s:" + assignmentText(set.name, test->value)) +
                        " unless the difference is meant";
               },
               "near-tested-value");
    report.relate({test->offset});
  }
}

}  // namespace thicket::check
