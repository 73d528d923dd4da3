// The work budget of one line: everything that a line read by the game sets
// off (matching, conditions, substitution, printing and the c: lines it runs)
// is counted against one budget, so every line is answered promptly.
#ifndef VARS_WORK_BUDGET_H_
#define VARS_WORK_BUDGET_H_

#include <cstddef>
#include <cstdint>

namespace thicket {

class WorkBudget {
 public:
  // Units that one line may spend. A unit is about the work of one candidate
  // record: appending or carrying a record, or testing one overlay condition,
  // costs one, and every kBytesPerUnit bytes substituted, compared or printed
  // cost one more.
  static constexpr std::uint64_t kUnitsPerLine = 10000000;
  static constexpr std::size_t kBytesPerUnit = 64;

  // Starts the count again: at each line read by the game loop, and before
  // the "start" and the "end" action.
  void startLine() {
    if (spent_ > peak_) peak_ = spent_;
    spent_ = 0;
  }

  void charge(std::uint64_t units) { spent_ += units; }
  void chargeBytes(std::size_t bytes) { spent_ += bytes / kBytesPerUnit; }

  // True once the line has spent its budget: matching then adds no record and
  // tests no condition, and no further c: line is carried out.
  bool exhausted() const { return spent_ >= kUnitsPerLine; }

  std::uint64_t spent() const { return spent_; }

  // The most that any line started so far has spent, the current one included.
  std::uint64_t peak() const { return spent_ > peak_ ? spent_ : peak_; }

 private:
  std::uint64_t spent_ = 0;
  std::uint64_t peak_ = 0;
};

}  // namespace thicket

#endif  // VARS_WORK_BUDGET_H_
