/*
 * Formats what exploration found and gathers what its plays share. Exploration keeps references to
 * the game's document, synonyms, text and tree, and builds the vocabulary, coverage, watcher and
 * output checks once for all its plays. Its report methods turn runaways, goals, output problems
 * and coverage into report lines, recording each walkthrough as a file named from the stem and a
 * prefix.
 */
#include "testrun/explore_report.h"

#include "actions/play_game.h"
#include "console/escape.h"

namespace thicket::testrun {

std::string joinLines(const std::vector<const std::string*>& lines) {
  std::string text;
  // Every line, the last included, ends in a line feed.
  for (const std::string* line : lines) text += *line + "\n";
  return text;
}

std::string boundName(Bound bound) {
  switch (bound) {
    case Bound::kNestedCommands:
      return std::to_string(kMaxActiveCommands) + " nested commands";
    case Bound::kCommandsPerLine:
      return std::to_string(kMaxCommandsPerLine) + " c: lines for one typed line";
    case Bound::kWork:
      return "the work budget of one line";
    case Bound::kCandidates:
      return "the cap on match records";
  }
  // Reached only by a Bound value outside the listed cases.
  return "";
}

std::string shortText(const std::string& text) {
  constexpr std::size_t kShown = 60;
  if (text.size() <= kShown) return escapeForDisplay(text);
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  return escapeForDisplay(std::string_view(text).substr(0, cut)) + "...";
}

std::string vocabularyNotes(const Vocabulary& vocabulary) {
  std::string notes;
  if (vocabulary.cut) {
    notes += "explore: vocabulary cut to its first " + std::to_string(kMaxVocabularyLines) +
             " commands and " + std::to_string(kMaxVocabularyLines) + " answers\n";
  }
  if (vocabulary.untypable > 0) {
    notes += "explore: " + std::to_string(vocabulary.untypable) +
             " lines of vocabulary left out: no typed line carries them "
             "(a NUL, a line end, or over 1023 bytes)\n";
  }
  return notes;
}

// Members are built in declaration order: null_ before out, which writes to it, and coverage
// before watcher, which holds a reference to it.
Exploration::Exploration(const Game& game, const std::string& gamePath,
                         const ExploreOptions& options)
    : game(game), document(game.json()), synonyms(game.synonyms()), gamePath(gamePath),
      text(game.text()), options(options), vocabulary(gatherVocabulary(game.document(), synonyms)),
      tree(game.tree()),
      coverage(document, synonyms), watcher(coverage), out(&null_), outputChecks(document),
      stem_(walkthroughStem(gamePath, options.outDir)) {
  // Every text printed in any play is checked against the same OutputChecks, so a problem is
  // reported once per exploration.
  watcher.checks = &outputChecks;
  for (const CoverageItem& item : coverage.items()) {
    // Only action items are mapped, so pathOf gives "?" for an overlay's value.
    if (item.kind == CoverageItem::Kind::kAction) paths_.emplace(item.value, item.path);
  }
}

std::string Exploration::file(ExploreReport* report, const std::string& what,
                              const std::string& lines) {
  // For example, stem "out/cellar" and what "ending-2" give "out/cellar.ending-2.walkthrough". The
  // file is only added to the report here, not written.
  const std::string path = stem_ + "." + what + ".walkthrough";
  report->files.push_back(WalkthroughFile{path, lines});
  return path;
}

std::string Exploration::outputShownBy(ExploreReport* report, const char* prefix,
                                       const std::string& lines) {
  // No file is made for an empty walkthrough, and the counter rises only when one is, so output
  // files are numbered 1, 2, 3 with no gaps.
  if (lines.empty()) return "the start of the game";
  return file(report, prefix + std::string("output-") + std::to_string(++outputFiles_), lines);
}

std::string Exploration::pathOf(const GameNode* action) const {
  const auto it = paths_.find(action);
  return it != paths_.end() ? it->second : std::string("?");
}

std::string Exploration::endingName(const GameNode* ending) const {
  // For example, game/quit[0] "e:Bye.". This reads ending as a string.
  return pathOf(ending) + " \"" + shortText(ending->asString()) + "\"";
}

bool Exploration::isGoalEnding(const GameNode* ending) const {
  return isGoal(*ending, pathOf(ending), options.goals);
}

void Exploration::reportRunaways(ExploreReport* report, const char* prefix,
                                 const std::map<Problem, Shortest>& runaways) {
  std::size_t listed = 0;
  for (const auto& [problem, seen] : runaways) {
    // listed counts from 1, which also numbers the files. Once kMaxListed entries are listed, the
    // next one prints how many remain, in the map's order by bound then line, and stops.
    if (listed++ == kMaxListed) {
      report->text += "runaway: " + std::to_string(runaways.size() - kMaxListed) + " more\n";
      break;
    }
    const std::string path =
        file(report, std::string(prefix) + "runaway-" + std::to_string(listed), seen.walkthrough);
    report->text += "runaway: " + boundName(problem.bound) + " at \"" +
                    shortText(problem.line) + "\", " + std::to_string(seen.times) +
                    " times, fewest lines " + std::to_string(seen.lines) + " (" + path + ")\n";
  }
  // problems is set for every runaway found, including those counted only in the "more" line.
  if (!runaways.empty()) report->problems = true;
}

void Exploration::reportGoals(ExploreReport* report, const char* prefix,
                              const std::vector<EndingReached>& reached, bool whole) {
  if (!hasGoals()) return;
  report->text += testrun::reportGoals(
      options.goals, reached, coverage, GameText{gamePath, text, paths_},
      [&](const GameNode* ending) { return endingName(ending); },
      [&](const std::string& lines) { return file(report, prefix + std::string(kWinName), lines); },
      whole, &report->problems);
}

void Exploration::reportPlays(ExploreReport* report, const char* prefix,
                              const std::vector<EndingReached>& reached, bool whole) {
  // The output problems come first, then the goals, then the coverage, which lists every item when
  // hits is set.
  report->text += outputChecks.report(gamePath, text);
  reportGoals(report, prefix, reached, whole);
  report->text += coverage.report(gamePath, text, options.hits);
}

}  // namespace thicket::testrun
