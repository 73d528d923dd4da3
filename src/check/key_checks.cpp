/*
 * Checks the keys of a game document, using the Facts gathered from it, and adds warnings to a
 * Report, each under its own code. Objects are searched for repeated keys and for keys that
 * lower-case alike. Top-level members are tested for null values and names thicket ignores. Other
 * members are tested for reserved-looking, untypable, null and default-buried keys, and for keys
 * replaced by the synonym table. Messages that quote game text are given as lambdas, so Report
 * builds them only for findings that are written. The pointers and views they capture point into
 * facts, which must outlive Report::findings().
 */
#include <map>
#include <string>
#include <vector>

#include "check/authoring.h"
#include "check/checks.h"
#include "check/spelling.h"
#include "check/text_scan.h"
#include "console/console.h"
#include "game/normalize.h"
#include "match/tokenizer.h"
#include "match/tree_walk.h"

namespace thicket::check {

namespace {

// Shared by the three checks that meet a null value, so they write the same text.
const char* const kNullMember = "the value is null, so the member counts as absent";

}  // namespace

void checkRepeatedKeys(const Facts& facts, Report& report) {
  for (const ObjectSite& object : facts.objects) {
    // Repeated keys: the reader keeps the last value of each.
    std::map<std::string, const MemberSite*> last;
    for (const MemberSite& site : object.members) {
      // A failed emplace means the key was seen; the map entry then points at the earlier site.
      // Reassigning it below makes a third repeat cite the second, not the first: for keys a, a,
      // a, the second cites the first and the third cites the second. At the end the map holds
      // each key's last site, which the case groups use.
      const auto inserted = last.emplace(site.key, &site);
      if (!inserted.second) {
        const MemberSite* first = inserted.first->second;
        report.add(Severity::kWarning, site.keyOffset,
                   [&report, &site, first] {
                     return "key " + quoteText(site.key) + " is repeated (first at " +
                            report.lineAndColumn(first->keyOffset) +
                            "); the earlier value is lost";
                   },
                   "duplicate-key");
        // relate attaches to the finding just added, so it must follow its add.
        report.relate({first->keyOffset});
        inserted.first->second = &site;
      }
    }
    if (!object.normalized) continue;
    // Keys that lower-case alike: of those not already lower case, the last
    // in byte order keeps its value, as key normalization does.
    std::map<std::string, std::vector<const MemberSite*>> groups;
    // The map iterates keys in byte order, so each group's sites are in byte order too.
    for (const auto& entry : last) {
      std::string lower = entry.first;
      groups[lowercaseInPlace(lower)].push_back(entry.second);
    }
    for (const auto& group : groups) {
      if (group.second.size() < 2) continue;
      const MemberSite* winner = nullptr;  // never stays null: one key at most is lower case
      // Example: "DOOR", "Door" and "door" sort in that order ('D' and 'O' come before 'd' and
      // 'o'). "Door" is the last that differs from "door", so it wins, and both "DOOR" and "door"
      // are reported.
      for (const MemberSite* site : group.second) {
        if (site->key != group.first) winner = site;
      }
      for (const MemberSite* site : group.second) {
        // The lower-case key, when present, is reported like the rest.
        if (site == winner) continue;
        report.add(Severity::kWarning, site->keyOffset,
                   [site, winner] {
                     return "key " + quoteText(site->key) + " collides with " +
                            quoteText(winner->key) +
                            " after lower-casing; the value of " + quoteText(winner->key) +
                            " is kept and this one is lost";
                   },
                   "case-collision");
        report.relate({winner->keyOffset});
      }
    }
  }
}

void checkTopLevelMembers(const Facts& facts, Report& report) {
  for (const TopMemberFact& member : facts.topMembers) {
    // The null test comes before the name test, so a null "start" is still reported.
    if (member.value->isNull()) {
      report.add(Severity::kWarning, member.offset, member.path, kNullMember, "null-member");
    }
    const std::string_view key = facts.paths.key(member.path);
    if (key == "synonyms" || key == "start" || key == "end" || key == "game") continue;
    // The suggestion is added only when closeWord finds a near name.
    const char* meant = closeWord(key, {"synonyms", "start", "end", "game"});
    report.add(Severity::kWarning, member.offset, member.path,
               "thicket reads only the top-level members \"synonyms\", \"start\", \"end\" and"
               " \"game\", so this one has no effect" +
                   (meant != nullptr ? std::string("; did you mean ") + quoteText(meant) + "?"
                                     : std::string()),
               "unknown-member");
  }
}

void checkKeyWords(const Facts& facts, Report& report) {
  for (const MemberFact& member : facts.members) {
    const std::string_view key = facts.paths.key(member.path);
    // A key that is a reserved form is not tested for being near one.
    const bool reserved = isReservedForm(key);
    const char* nearReserved = reserved ? nullptr : nearReservedWord(key);
    const bool delimited = !key.empty() && findDelimiter(key) != std::string::npos;
    // A key that is some synonym's word is skipped whatever its form, since a typed synonym can
    // reach it.
    if ((!reserved && nearReserved == nullptr && !delimited) || facts.synonymWords.count(key) != 0) {
      continue;
    }
    // "*if*" gets its own message before the general reserved-word case, since its mistake is its
    // place, not its spelling.
    if (reserved && key == kIfKey) {
      report.add(Severity::kWarning, keyOffset(facts, member), member.path,
                 "\"*if*\" is a condition only directly inside an overlay of \"*status*\"; here"
                 " it is a word key that no typed word can equal, and the members beside it"
                 " are always active (move them and the condition into \"*status*\":"
                 " {\"*if*\": ...})",
                 "misplaced-if");
    } else if (reserved) {
      const char* meant = closeReservedWord(key);
      report.add(Severity::kWarning, keyOffset(facts, member), member.path,
                 "the only reserved words are \"*status*\" and \"*if*\"; this key is a word"
                 " that no typed word can equal" +
                     (meant != nullptr ? std::string("; did you mean ") + quoteText(meant) + "?"
                                       : std::string()),
                 "unknown-reserved-word");
    } else if (nearReserved != nullptr) {
      report.add(Severity::kWarning, keyOffset(facts, member), member.path,
                 std::string("no typed word can equal this key, which holds \"*\"; a reserved"
                             " word starts and ends with \"*\": did you mean ") +
                     quoteText(nearReserved) + "?",
                 "near-reserved-word");
    } else {
      report.add(Severity::kWarning, keyOffset(facts, member), member.path,
                 "no typed word can equal this key, which holds the delimiter " +
                     delimiterIn(key) + ", and no synonym has it as its word",
                 "untypable-key");
    }
  }
}

void checkUntypablePaths(const Facts& facts, Report& report) {
  // Computed once outside the loop and captured by value into each lambda.
  const std::string kept = std::to_string(Console::kLineBufferSize - 1);
  for (const MemberFact& member : facts.members) {
    if (member.cut == LineCut::kNone) continue;
    report.add(Severity::kWarning, keyOffset(facts, member), member.path,
               [kept, cut = member.cut, length = member.lineLength] {
                 if (cut == LineCut::kNul) {
                   return std::string(
                       "no typed line can reach this key: it holds a NUL byte, where thicket"
                       " ends a typed line");
                 }
                 if (cut == LineCut::kLongKey) {
                   return "no typed line can reach this key: it is " + std::to_string(length) +
                          " bytes long, and thicket reads at most " + kept +
                          " bytes of a typed line";
                 }
                 // Any other cut: the path's words together are too long for a typed line, even
                 // though each key alone fits.
                 return "no typed line can reach this key: the shortest line that holds the"
                        " words of its path is " + std::to_string(length) +
                        " bytes long, and thicket reads at most " + kept +
                        " bytes of a typed line";
               },
               "untypable-path");
  }
}

void checkAbsentMembers(const Facts& facts, Report& report) {
  for (const MemberFact& member : facts.members) {
    if (member.value->isNull()) {
      report.add(Severity::kWarning, keyOffset(facts, member), member.path, kNullMember, "null-member");
    }
  }
  // A non-object element of a *status* array is never active; a null whole value counts as absent;
  // any other kind of whole value means the node has no overlays.
  for (const NotOverlayFact& status : facts.notOverlays) {
    if (status.element) {
      report.add(Severity::kWarning, status.offset, status.path,
                 std::string("this element is ") + kindName(*status.value) +
                     ", not an overlay object, so it is never active",
                 "bad-overlay");
    } else if (status.value->isNull()) {
      report.add(Severity::kWarning, status.offset, status.path, kNullMember, "null-member");
    } else {
      report.add(Severity::kWarning, status.offset, status.path,
                 std::string("this is ") + kindName(*status.value) +
                     ", neither an overlay object nor an array of them, so the node has no"
                     " overlays",
                 "bad-overlay");
    }
  }
}

void checkDefaultMembers(const Facts& facts, Report& report) {
  for (const MemberFact& member : facts.members) {
    // Null members are skipped because checkAbsentMembers already reports them as null-member.
    if (!member.inDefault || member.value->isNull()) continue;
    report.add(Severity::kWarning, keyOffset(facts, member), member.path,
               "no typed line can reach this key: it stands in the object of a \"\" default,"
               " and matching takes a default as an action, never reading its members; move"
               " the key up beside the \"\"",
               "default-member");
  }
}

void checkSubstituteKeys(const Facts& facts, Report& report) {
  for (const auto& entry : facts.substituteKeys) {
    // The canonical word is looked up in the synonym table by the substitute key; the result is
    // used without testing for end().
    const std::string_view canonical = facts.synonyms->find(std::string(entry.first))->second;
    // A canonical word that is no key: the entry is reported as reversed.
    if (facts.treeKeys.count(canonical) == 0) continue;
    report.add(Severity::kWarning, keyOffset(facts, *entry.second), entry.second->path,
               [key = entry.first, canonical] {
                 return "this key is a substitute of " + quoteText(canonical) +
                        " in the synonym table: a typed " + quoteText(canonical) +
                        " never reaches it, only a typed " + quoteText(key) + " does; write " +
                        quoteText(canonical) + " instead";
               },
               "substitute-key");
  }
}

}  // namespace thicket::check
