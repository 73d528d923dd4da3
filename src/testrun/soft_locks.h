// Soft-locks: the states of a searched game from which no ending (or, with
// goals, no goal) can be reached, found backwards from the endings.
#ifndef TESTRUN_SOFT_LOCKS_H_
#define TESTRUN_SOFT_LOCKS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace thicket::testrun {

// The states that a search reached, numbered from 0 (the start), each
// first reached from an earlier one by a line.
class SearchedStates {
 public:
  virtual ~SearchedStates() = default;
  virtual std::uint32_t size() const = 0;
  // Fills *to with the states reached from id in one step.
  virtual void next(std::uint32_t id, std::vector<std::uint32_t>* to) const = 0;
  // The state id was first reached from, and the line typed there (a
  // number of the vocabulary's); the start has none.
  virtual std::uint32_t parent(std::uint32_t id) const = 0;
  virtual std::uint32_t line(std::uint32_t id) const = 0;
  // Whether the game goes on at id.
  virtual bool playing(std::uint32_t id) const = 0;
};

struct SoftLocks {
  std::size_t locked = 0;  // states from which no end can be reached
  // The ways in, at most maxListed: a locked state first reached from one
  // that is not, the first in number for each line that leads in.
  std::vector<std::uint32_t> entries;
};

// The soft-locks of states, from which none of ends can be reached. With
// onlyPlaying, a state where the game has ended is no soft-lock.
SoftLocks findSoftLocks(const SearchedStates& states, const std::vector<std::uint32_t>& ends,
                        bool onlyPlaying, std::size_t maxListed);

}  // namespace thicket::testrun

#endif  // TESTRUN_SOFT_LOCKS_H_
