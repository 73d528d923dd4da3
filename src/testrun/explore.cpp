/*
 * Names the walkthrough files that exploration writes, recognizes the names of those that record
 * endings or wins, and runs the explorations that the options ask for. explore builds a separate
 * Exploration for each kind it runs and appends that kind's lines to one shared report.
 */
#include "testrun/explore.h"

#include "testrun/explore_report.h"
#include "testrun/goals.h"
#include "testrun/random_search.h"
#include "testrun/state_search.h"

namespace thicket::testrun {

std::string walkthroughStem(const std::string& gamePath, const std::string& outDir) {
  std::string name = gamePath;
  const std::size_t slash = name.rfind('/');
  // Only the last path component is kept, so "games/cellar.json" with outDir "out" gives
  // "out/cellar"; a bare "cellar.json" with an empty outDir gives "cellar".
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // The size test must exceed 5, so a name that is exactly ".json" keeps its suffix rather than
  // becoming empty.
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
  return (outDir.empty() ? "" : outDir + "/") + name;
}

bool isEndingWalkthrough(const std::string& stem, const std::string& name) {
  // When stem has no slash, rfind gives npos and npos + 1 wraps to 0, so the whole stem becomes
  // the base.
  const std::string base = stem.substr(stem.rfind('/') + 1) + ".";
  const std::string suffix = ".walkthrough";
  // The name must be strictly longer than base plus suffix, so the part between them, WHAT, is
  // never empty.
  if (name.size() <= base.size() + suffix.size() || name.compare(0, base.size(), base) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  std::string what = name.substr(base.size(), name.size() - base.size() - suffix.size());
  // With base "cellar.", the name "cellar.random-ending-12.walkthrough" gives "random-ending-12",
  // then "ending-12". That passes because at least one character follows "ending-" and every such
  // character is a digit; "ending-" alone and "ending-1a" fail.
  if (what.rfind("random-", 0) == 0) what.erase(0, 7);
  if (what == kWinName) return true;
  const std::string ending = "ending-";
  return what.size() > ending.size() && what.compare(0, ending.size(), ending) == 0 &&
         what.find_first_not_of("0123456789", ending.size()) == std::string::npos;
}

ExploreReport explore(const Game& game, const std::string& gamePath,
                      const ExploreOptions& options) {
  // Each kind of exploration counts its own coverage and output problems.
  ExploreReport report;
  if (options.runs > 0) {
    Exploration exploration(game, gamePath, options);
    exploreRandom(exploration, &report);
  }
  if (options.all) {
    Exploration exploration(game, gamePath, options);
    exploreAll(exploration, &report);
  }
  if (!options.before.empty()) {
    // This pass only needs the action paths that a fresh Exploration lists, so it stays const and
    // plays nothing through it.
    const Exploration exploration(game, gamePath, options);
    report.text += compareWithBefore(game, options.before, options.goals,
                                     exploration.paths(), &report.problems);
  }
  return report;
}

}  // namespace thicket::testrun
