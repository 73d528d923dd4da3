// Coverage: which of a game's actions a set of plays ran. An action is a
// value that a match can choose (or "start" and "end"), each element of an
// action array, and each overlay as active and as inactive.
#ifndef TESTRUN_COVERAGE_H_
#define TESTRUN_COVERAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <json/value.h>

#include "actions/session.h"
#include "check/finding.h"

namespace thicket::testrun {

// One thing that a play can run.
struct CoverageItem {
  enum class Kind { kAction, kActive, kInactive };
  const Json::Value* value;  // in the document
  std::string path;          // as pathText shows it: "game/open/door[1]"
  Kind kind;
  std::uint64_t hits = 0;
};

// Counts what runs in the plays it observes. The document must outlive it.
class Coverage : public PlayObserver {
 public:
  // Lists the items of document: "start", "end", and every action and
  // overlay of "game" that a typed line can reach with synonyms, in
  // document order.
  Coverage(const Json::Value& document, const SynonymTable& synonyms);

  // Counted by the document's value: the tree played must keep its links,
  // and every play observed must be of the same tree.
  void actionRun(const ActionRef& action) override;
  void overlayTested(const OverlayRef& overlay, bool active) override;
  // The same, times times over.
  void overlayTested(const OverlayRef& overlay, bool active, std::uint64_t times);
  void boundReached(Bound) override {}

  const std::vector<CoverageItem>& items() const { return items_; }

  // The number of items run at least once.
  std::size_t covered() const;

  // One line per item never run, "FILE:LINE:COL: note: never run: PATH
  // [not-covered]" (for an overlay "never active" or "never inactive"), with
  // positions in text, the game file's text; then "coverage: N of M actions
  // run (P%)". With hits, every item gets a line in the file's order, one
  // that ran saying how often: "note: run N times: PATH [hits]" (for an
  // overlay "active N times" or "inactive N times").
  std::string report(const std::string& gamePath, const std::string& text,
                     bool hits = false) const;

 private:
  class Lister;

  // Items of the value at the path in chain_.
  void addAction(const Json::Value& value);
  // The path of chain_ as findings show it: short however deep.
  std::string path() const;

  std::vector<check::PathStep> chain_;  // while the items are listed

  // The item of the tree's value numbered index, whose document value is
  // value: looked up in byValue the first time, then kept in byIndex.
  static std::uint32_t itemAt(std::vector<std::uint32_t>* byIndex, std::uint32_t index,
                              const std::unordered_map<const Json::Value*, std::size_t>& byValue,
                              const Json::Value* value);

  std::vector<CoverageItem> items_;
  std::unordered_map<const Json::Value*, std::size_t> actions_;   // value to item
  std::unordered_map<const Json::Value*, std::size_t> overlays_;  // to its kActive item
  // By the tree's numbers of action items and overlays, as met in play.
  std::vector<std::uint32_t> itemsByAction_;
  std::vector<std::uint32_t> itemsByOverlay_;
};

}  // namespace thicket::testrun

#endif  // TESTRUN_COVERAGE_H_
