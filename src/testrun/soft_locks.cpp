#include "testrun/soft_locks.h"

#include <deque>
#include <set>

namespace thicket::testrun {

SoftLocks findSoftLocks(const SearchedStates& states, const std::vector<std::uint32_t>& ends,
                        bool onlyPlaying, std::size_t maxListed) {
  const std::uint32_t count = states.size();
  // States from which an ending can be reached, found backwards from the endings.
  std::vector<std::vector<std::uint32_t>> previous(count);
  std::vector<std::uint32_t> next;
  for (std::uint32_t from = 0; from < count; ++from) {
    states.next(from, &next);
    for (std::uint32_t to : next) previous[to].push_back(from);
  }
  std::vector<bool> live(count, false);
  std::deque<std::uint32_t> queue(ends.begin(), ends.end());
  for (std::uint32_t id : ends) live[id] = true;
  while (!queue.empty()) {
    const std::uint32_t id = queue.front();
    queue.pop_front();
    for (std::uint32_t from : previous[id]) {
      if (!live[from]) {
        live[from] = true;
        queue.push_back(from);
      }
    }
  }
  // Each way into a soft-lock, by the line that leads in, at its shortest.
  SoftLocks found;
  std::set<std::uint32_t> lines;
  for (std::uint32_t id = 0; id < count; ++id) {
    if (live[id] || (onlyPlaying && !states.playing(id))) continue;
    ++found.locked;
    if (id == 0 || !live[states.parent(id)]) continue;
    if (!lines.insert(states.line(id)).second || found.entries.size() >= maxListed) continue;
    found.entries.push_back(id);
  }
  return found;
}

}  // namespace thicket::testrun
