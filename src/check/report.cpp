/*
 * Turns Report's pending findings into the list that is written. They are stable-sorted by offset,
 * and each code is capped at kMaxFindingsPerCode. Each capped code gets one summary finding,
 * placed where its first left-out finding would stand. Messages and path texts are built only for
 * findings that are written.
 */
#include "check/report.h"

#include <algorithm>
#include <map>

namespace thicket::check {

std::string Report::lineAndColumn(std::size_t offset) const {
  std::size_t line = 0;
  std::size_t column = 0;
  lines_.locate(offset, &line, &column);
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::vector<Finding> Report::findings() const {
  std::vector<const Pending*> order;
  order.reserve(pending_.size());
  for (const Pending& pending : pending_) order.push_back(&pending);
  // A stable sort keeps findings at one offset in the order they were added.
  std::stable_sort(order.begin(), order.end(),
                   [](const Pending* a, const Pending* b) { return a->offset < b->offset; });
  // Per code: how many are written, and where the line that counts the rest
  // stands in findings with how many it counts.
  struct Tally {
    std::size_t written = 0;
    std::size_t summary = 0;
    std::size_t left = 0;
  };
  std::map<std::string, Tally> tallies;
  std::vector<Finding> findings;
  for (const Pending* pending : order) {
    Tally& tally = tallies[pending->code];
    if (tally.written < kMaxFindingsPerCode) {
      ++tally.written;
      const std::size_t pathSize =
          pending->path ? paths_.text(*pending->path).size() + 2 : std::size_t{0};
      findings.push_back(Finding{pending->severity, pending->offset, pending->message(),
                                 pending->code, pending->related, pathSize});
    } else if (tally.left++ == 0) {
      tally.summary = findings.size();
      // The message stays empty until every finding has been counted, since the count is unknown
      // before then.
      findings.push_back(Finding{pending->severity, pending->offset, "", pending->code, {}});
    }
  }
  for (const auto& entry : tallies) {
    const Tally& tally = entry.second;
    if (tally.left == 0) continue;
    findings[tally.summary].message =
        std::to_string(tally.left) +
        " more findings with this code, the first of them here, are not written; at most " +
        std::to_string(kMaxFindingsPerCode) + " are written for each code";
  }
  return findings;
}

}  // namespace thicket::check
