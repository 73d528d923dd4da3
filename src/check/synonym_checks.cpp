#include <map>
#include <string>

#include "check/checks.h"
#include "check/text_scan.h"
#include "match/tokenizer.h"

namespace thicket::check {

void checkSynonyms(const Facts& facts, Report& report) {
  // Each substitute's latest entry.
  std::map<std::string_view, const SynonymEntryFact*> entryOf;
  for (const SynonymEntryFact& entry : facts.synonymEntries) {
    const std::string& word = entry.word;
    // A word that is no key, with a substitute that is one: the entry is
    // written the wrong way round.
    const MemberFact* reversed = nullptr;
    std::string_view reversedKey;
    if (facts.treeKeys.count(word) == 0) {
      for (const SynonymEntryFact::Substitute& sub : entry.subs) {
        const auto key = facts.substituteKeys.find(sub.text);
        if (key == facts.substituteKeys.end()) continue;
        reversed = key->second;
        reversedKey = sub.text;
        break;
      }
    }
    if (reversed != nullptr) {
      report.add(Severity::kWarning, entry.wordOffset, entry.wordPath,
                 [&facts, &report, &entry, reversed, reversedKey] {
                   return quoteText(entry.word) +
                          " is no key anywhere in the command tree, while its substitute " +
                          quoteText(reversedKey) + " is one (at " +
                          report.lineAndColumn(keyOffset(facts, *reversed)) +
                          "): the entry seems written the wrong way round; the word is the"
                          " key, the substitutes are what a player may type instead";
                 },
                 "reversed-synonym");
      report.relate({keyOffset(facts, *reversed)});
    } else if (facts.treeKeys.count(word) == 0) {
      report.add(Severity::kWarning, entry.wordOffset, entry.wordPath,
                 [&entry] {
                   return quoteText(entry.word) +
                          " is no key anywhere in the command tree, so its substitutes lead"
                          " nowhere";
                 },
                 "unused-synonym");
    }
    for (const SynonymEntryFact::Substitute& sub : entry.subs) {
      if (findDelimiter(sub.text) != std::string::npos) {
        report.add(Severity::kWarning, sub.offset, sub.path,
                   [&sub] {
                     return "no typed word can equal the substitute " + quoteText(sub.text) +
                            ", which holds the delimiter " + delimiterIn(sub.text);
                   },
                   "untypable-synonym");
      }
      const auto earlier = entryOf.find(sub.text);
      if (earlier != entryOf.end() && earlier->second->word != word) {
        report.add(Severity::kWarning, sub.offset, sub.path,
                   [&sub, &entry, earlier = earlier->second] {
                     return "the substitute " + quoteText(sub.text) + " is also listed under " +
                            quoteText(earlier->word) + "; this later word, " +
                            quoteText(entry.word) + ", wins";
                   },
                   "conflicting-synonym");
        report.relate({earlier->second->wordOffset});
      }
      entryOf[sub.text] = &entry;
    }
  }
}

}  // namespace thicket::check
