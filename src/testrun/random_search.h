// Random exploration: playthroughs of lines drawn at random from the
// vocabulary, the same lines for the same seed.
#ifndef TESTRUN_RANDOM_SEARCH_H_
#define TESTRUN_RANDOM_SEARCH_H_

#include "testrun/explore.h"

namespace thicket::testrun {

class Exploration;

// Plays exploration.options.runs playthroughs and reports the endings
// reached, the runaways, the output checks, the goals and coverage; with
// goals, also the state that most runs came to and went on from without
// reaching a goal, when some run reached one.
void exploreRandom(Exploration& exploration, ExploreReport* report);

}  // namespace thicket::testrun

#endif  // TESTRUN_RANDOM_SEARCH_H_
