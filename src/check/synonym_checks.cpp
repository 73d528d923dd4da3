/*
 * Warns about a game's synonym entries: entries whose word is no key of the command tree (reversed
 * or unused), substitutes that hold a delimiter, a substitute listed under two different words,
 * and short substitutes that begin some other key. checkSynonyms walks facts.synonymEntries in
 * order, keeps for each substitute text the latest entry that listed it, and calls
 * checkAbbreviations last.
 */
#include <map>
#include <set>
#include <string>

#include "check/checks.h"
#include "check/text_scan.h"
#include "match/tokenizer.h"

namespace thicket::check {

namespace {

// misleading-abbreviation: a substitute of one or two bytes that starts
// another word a player may type, not its own, as "e" listed under "west"
// while "east" is a key: a player who types it means the other word.
void checkAbbreviations(const Facts& facts, Report& report) {
  // Only substitutes of one or two bytes are judged. One that is a prefix of its own entry word,
  // as "w" under "west", is skipped.
  constexpr std::size_t kAbbreviationBytes = 2;
  // The words a player types in full, in order, each once.
  std::set<std::string_view> words(facts.treeKeys.begin(), facts.treeKeys.end());
  for (const SynonymEntryFact& entry : facts.synonymEntries) {
    for (const SynonymEntryFact::Substitute& sub : entry.subs) {
      const std::string_view abbreviation = sub.text;
      if (abbreviation.empty() || abbreviation.size() > kAbbreviationBytes ||
          entry.word.compare(0, abbreviation.size(), abbreviation) == 0) {
        continue;
      }
      // The keys that start with abbreviation form one run in the sorted set, beginning at
      // lower_bound. If abbreviation is itself a key it heads that run and is stepped over, so
      // only the next word needs testing. Example: keys "east" and "west", with "e" under "west":
      // lower_bound gives "east", which starts with "e", so a warning is made.
      auto other = words.lower_bound(abbreviation);
      if (other != words.end() && *other == abbreviation) ++other;
      if (other == words.end() || other->compare(0, abbreviation.size(), abbreviation) != 0) {
        continue;
      }
      report.add(Severity::kWarning, sub.offset, sub.path,
                 [&sub, &entry, other = *other] {
                   return "the abbreviation " + quoteText(sub.text) + " stands for " +
                          quoteText(entry.word) + ", yet it is the start of " +
                          quoteText(other) +
                          ", another word of the game: a player who types it probably means " +
                          quoteText(other);
                 },
                 "misleading-abbreviation");
    }
  }
}

}  // namespace

// Each entry's word is checked first, then each of its substitutes. entryOf is updated only after
// a substitute is checked, so the substitute is compared with the latest earlier entry that listed
// it.
void checkSynonyms(const Facts& facts, Report& report) {
  // Each substitute's latest entry.
  std::map<std::string_view, const SynonymEntryFact*> entryOf;
  for (const SynonymEntryFact& entry : facts.synonymEntries) {
    const std::string& word = entry.word;
    // A word that is no key, with a substitute that is one: the entry is
    // written the wrong way round.
    const MemberFact* reversed = nullptr;
    std::string_view reversedKey;
    // The first substitute found in substituteKeys is the one reported. Only when no substitute is
    // a key does the entry fall to unused-synonym below, so an entry gets at most one of the two
    // warnings.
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
      // The key's offset, the same one the message cites, is passed to relate right after the
      // finding is added.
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
      // findDelimiter gives npos when the text holds no delimiter. delimiterIn needs one to be
      // present, and this test ensures it.
      if (findDelimiter(sub.text) != std::string::npos) {
        report.add(Severity::kWarning, sub.offset, sub.path,
                   [&sub] {
                     return "no typed word can equal the substitute " + quoteText(sub.text) +
                            ", which holds the delimiter " + delimiterIn(sub.text);
                   },
                   "untypable-synonym");
      }
      const auto earlier = entryOf.find(sub.text);
      // A substitute listed again under the same word is not reported; only a different earlier
      // word is.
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
  checkAbbreviations(facts, report);
}

}  // namespace thicket::check
