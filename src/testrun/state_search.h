// Exhaustive exploration: every state that a game can reach, searched
// breadth first, with the fewest lines to each.
#ifndef TESTRUN_STATE_SEARCH_H_
#define TESTRUN_STATE_SEARCH_H_

#include "testrun/explore.h"

namespace thicket::testrun {

class Exploration;

// Searches every state within exploration.options' bounds and reports the
// search's counts and the bounds met, the endings, the output checks, the
// goals, coverage, the soft-locks when the search was whole, and the
// runaways.
void exploreAll(Exploration& exploration, ExploreReport* report);

}  // namespace thicket::testrun

#endif  // TESTRUN_STATE_SEARCH_H_
