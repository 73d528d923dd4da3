// Which lines of the vocabulary play alike from a state. Lines that choose
// the same action play the same, unless the action reads the remainder they
// leave or the work of their own matching brings the play to the budget; so
// the state search plays one line of each group and gives its outcome to
// the others. Whatever it remembers, each grouping tells the observer the
// overlays that every line's matching tests, so that what coverage counts
// does not depend on the states grouped before.
#ifndef TESTRUN_LINE_GROUPS_H_
#define TESTRUN_LINE_GROUPS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/synonyms.h"
#include "game/command_tree.h"
#include "match/matcher.h"
#include "testrun/explore_play.h"
#include "vars/condition.h"
#include "vars/variable_table.h"

namespace thicket::testrun {

class LineGroups {
 public:
  // The cost of a line whose matching met a bound: it plays itself.
  static constexpr std::uint64_t kUnshared = UINT64_MAX;

  // Groups lines, matched against tree. overlays are those a line can
  // reach; observer is told of each overlay that matching tests.
  LineGroups(const CommandTree& tree, const SynonymTable& synonyms,
             const std::vector<std::string>& lines, const std::vector<const GameNode*>& overlays,
             OverlayObserver& observer);
  LineGroups(const LineGroups&) = delete;
  LineGroups& operator=(const LineGroups&) = delete;

  // Groups the lines as they play from a state whose variables these are.
  void group(const VariableTable& variables);
  // Told instead of the observer, when set, of the tests of a remembered
  // grouping, each overlay and result once with how often.
  std::function<void(const OverlayRef& overlay, bool active, std::uint32_t times)> onTestsAgain;
  // The first line that plays as line does (line itself when none does).
  std::uint32_t leader(std::uint32_t line) const { return leaders_[line]; }
  // The work that line's matching spends, or kUnshared.
  std::uint64_t matchCost(std::uint32_t line) const { return matchCosts_[line]; }
  // The bytes of what is remembered.
  std::size_t bytes() const { return bytes_; }

 private:
  // Matching reads the variables only through the overlays it tests, so a
  // line chooses the same wherever those test the same; and which overlay
  // it tests next depends only on what the earlier tests gave. So the
  // choices of a line make a tree: a node tests one overlay (its number in
  // overlays_) and goes on by the result, or holds the choice.
  struct Choice {
    const GameNode* chosen;
    std::uint64_t cost;  // of the matching, or kUnshared
  };
  static constexpr std::uint32_t kUnknown = UINT32_MAX;     // a node not yet reached
  static constexpr std::uint32_t kChosen = UINT32_MAX - 1;  // a node that holds a choice
  struct ChoiceNode {
    std::uint32_t overlay = kUnknown;  // tested here
    std::uint32_t next[2] = {kUnknown, kUnknown};  // by the result
    Choice choice{nullptr, 0};
  };
  // Nodes kept for one line at most; past them a line is matched anew.
  static constexpr std::size_t kMaxChoiceNodes = 1 << 16;
  // Overlays tested, each with what it tested, in the order tested.
  using Tests = std::vector<std::pair<std::uint32_t, bool>>;

  // A whole grouping, remembered in the same way: the overlays that the
  // walks of all lines' trees tested, each the first time, make a tree
  // whose leaves hold what every line chose. It stands for a grouping
  // where every line's choice was kept in its tree.
  struct Grouping {
    std::vector<std::uint32_t> leaders;
    std::vector<std::uint64_t> costs;
    std::vector<std::uint32_t> leaves;  // each line's node in its tree
    std::uint64_t maxCost;
    // The tests on the paths to every line's choice: the tree's number of
    // the overlay, shifted, and what it tested; and how often.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tests;
  };
  struct GroupingNode {
    std::uint32_t overlay = kUnknown;  // tested here, or kChosen
    std::uint32_t next[2] = {kUnknown, kUnknown};  // by the result
    std::uint32_t grouping = kUnknown;  // in groupings_, at a leaf
  };
  // Groupings remembered at most.
  static constexpr std::size_t kMaxGroupings = 4096;
  // Bytes that choices and whole groupings take at most, all lines
  // together; past them lines are matched anew.
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
  struct OverlayTest {
    std::string text;  // what condition's views point into
    Condition condition;
    bool readable = false;       // it has a condition
    std::uint64_t testedIn = 0;  // the grouping that last tested it
    bool active = false;         // what it tested there
    std::uint32_t index = kUnknown;  // the tree's number of it, once a matching tested it
  };
  // Notes the overlays a line's matching tests, and tells the observer.
  class TestRecorder : public OverlayObserver {
   public:
    explicit TestRecorder(LineGroups& groups) : groups_(groups) {}
    void overlayTested(const OverlayRef& overlay, bool active) override {
      groups_.observer_.overlayTested(overlay, active);
      const std::uint32_t n = groups_.overlayNumber(*overlay.source());
      groups_.overlays_[n].index = overlay.index();
      tests.emplace_back(n, active);
    }
    Tests tests;

   private:
    LineGroups& groups_;
  };

  // The number of overlay in overlays_, given on first sight.
  std::uint32_t overlayNumber(const GameNode& overlay);
  // Whether overlay number n is active in variables, tested once a grouping
  // and noted in tested_ then.
  bool overlayActive(std::uint32_t n, const VariableTable& variables);
  // The node where a walk of tree from its root ends, by the overlays as
  // variables have them: one that holds a choice, or kUnknown.
  template <typename Node>
  std::uint32_t walk(const std::vector<Node>& tree, const VariableTable& variables);
  // Adds the nodes that tests pass through from the root of tree and returns
  // the last, or kUnknown when a node tests another overlay or the tree
  // would pass maxNodes.
  template <typename Node>
  static std::uint32_t extend(std::vector<Node>* tree, const Tests& tests, std::size_t maxNodes);
  // Keeps the grouping just made in variables, for the overlays in tested_.
  void keepGrouping(const VariableTable& variables);
  // Reports the tests of the path to the choice of line that holds in
  // variables, as its matching did.
  void reportAgain(std::uint32_t line, const VariableTable& variables);
  // The choice of line that holds in variables, made now if none kept does.
  // Its node in the tree of line goes to leaves_, kUnknown when it is not
  // kept there.
  Choice choiceOf(std::uint32_t line, const VariableTable& variables, std::uint64_t valueBytes);
  // Keeps choice in the tree of line at the end of the tests made.
  void keepChoice(std::uint32_t line, const Tests& tests, const Choice& choice);
  // Whether action, or a line that it runs, can read the remainder that the
  // typed line leaves.
  bool readsRemainder(const GameNode& action);

  const CommandTree& tree_;
  const SynonymTable& synonyms_;
  const std::vector<std::string>& lines_;
  OverlayObserver& observer_;
  TestRecorder recorder_{*this};
  MatchScratch scratch_;
  std::deque<OverlayTest> overlays_;  // never moved: conditions view their text
  std::unordered_map<const GameNode*, std::uint32_t> overlayNumbers_;
  std::vector<std::vector<ChoiceNode>> choices_;  // by line, from the root
  std::unordered_map<const GameNode*, bool> readers_;
  bool conditionsReadRemainder_ = false;
  std::uint64_t grouping_ = 0;
  std::size_t bytes_ = 0;
  Tests tested_;        // by this grouping, each overlay the first time
  std::vector<std::uint32_t> leaves_;  // by line, its node in its tree, or kUnknown
  Tests path_;                         // scratch of reportAgain
  std::vector<GroupingNode> groupingTree_;
  std::vector<Grouping> groupings_;
  std::unordered_map<const GameNode*, std::uint32_t> firstChoosing_;
  std::vector<std::uint32_t> leaders_;
  std::vector<std::uint64_t> matchCosts_;
};

}  // namespace thicket::testrun

#endif  // TESTRUN_LINE_GROUPS_H_
