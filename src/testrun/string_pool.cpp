/*
 * Gives each distinct string one number, storing and costing it only the first time it is seen.
 */
#include "testrun/string_pool.h"

namespace thicket::testrun {

std::uint32_t StringPool::add(std::string_view text) {
  const std::uint32_t id = find(text);
  if (id != kNone) return id;
  strings_.emplace_back(text);
  bytes_ += kEntryBytes + strings_.back().capacity();
  const auto number = static_cast<std::uint32_t>(strings_.size() - 1);
  // The key views the deque's copy, since text need not outlive this call.
  ids_.emplace(strings_.back(), number);
  return number;
}

}  // namespace thicket::testrun
