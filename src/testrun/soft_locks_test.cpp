#include "testrun/soft_locks.h"

#include <gtest/gtest.h>

namespace thicket::testrun {

namespace {

// States given by their next states, parents, lines and whether the game
// goes on there.
class Graph : public SearchedStates {
 public:
  struct Node {
    std::vector<std::uint32_t> next;
    std::uint32_t parent;
    std::uint32_t line;
    bool playing;
  };
  explicit Graph(std::vector<Node> nodes) : nodes_(std::move(nodes)) {}
  std::uint32_t size() const override { return static_cast<std::uint32_t>(nodes_.size()); }
  void next(std::uint32_t id, std::vector<std::uint32_t>* to) const override {
    *to = nodes_[id].next;
  }
  std::uint32_t parent(std::uint32_t id) const override { return nodes_[id].parent; }
  std::uint32_t line(std::uint32_t id) const override { return nodes_[id].line; }
  bool playing(std::uint32_t id) const override { return nodes_[id].playing; }

 private:
  std::vector<Node> nodes_;
};

TEST(SoftLocks, AreTheStatesNoEndIsReachedFromEachEnteredOnceByItsLine) {
  // 0 -a-> 1 -b-> 2 (end); 0 -c-> 3 -d-> 4, a loop 4 -> 3; 1 -c-> 5 (an
  // ending that is not a goal); 3 and 4 are locked, entered once by c (the
  // way from 1 to 5 by c is an ending, counted only without onlyPlaying).
  const Graph graph({{{1, 3}, 0, 0, true},
                     {{2, 5}, 0, 0, true},
                     {{}, 1, 1, false},
                     {{4}, 0, 2, true},
                     {{3}, 3, 3, true},
                     {{}, 1, 2, false}});
  struct Case {
    bool onlyPlaying;
    std::size_t maxListed;
    std::size_t locked;
    std::vector<std::uint32_t> entries;
  };
  const Case kCases[] = {
      {true, 20, 2, {3}},
      {false, 20, 3, {3}},  // 5 is entered by c too, after 3
      {true, 0, 2, {}},
  };
  for (const Case& c : kCases) {
    const SoftLocks locks = findSoftLocks(graph, {2}, c.onlyPlaying, c.maxListed);
    EXPECT_EQ(c.locked, locks.locked);
    EXPECT_EQ(c.entries, locks.entries);
  }
}

TEST(SoftLocks, NoneWhenEveryStateReachesAnEnd) {
  const Graph graph({{{1}, 0, 0, true}, {{0, 2}, 0, 1, true}, {{}, 1, 2, false}});
  const SoftLocks locks = findSoftLocks(graph, {2}, false, 20);
  EXPECT_EQ(0u, locks.locked);
  EXPECT_TRUE(locks.entries.empty());
}

}  // namespace

}  // namespace thicket::testrun
