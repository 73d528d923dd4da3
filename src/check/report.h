// The findings that the checks make of one game file, kept until all have
// run, then ordered by their place and capped per code.
#ifndef CHECK_REPORT_H_
#define CHECK_REPORT_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "check/finding.h"
#include "check/paths.h"

namespace thicket::check {

// Findings written for each code of one file. Past it, one finding with the
// code, at the place of the first one left out, tells how many were left out.
constexpr std::size_t kMaxFindingsPerCode = 100;

class Report {
 public:
  // paths names the paths of the findings; text is the file's text.
  Report(const PathTable& paths, const std::string& text) : paths_(paths), lines_(text) {}

  // Records a finding. Most are never written past the cap on each code, so
  // a message that quotes the game is built only for a finding that is:
  // message is then a callable, and what it captures must outlive
  // findings().
  template <typename Message, typename = std::enable_if_t<std::is_invocable_v<Message>>>
  void add(Severity severity, std::size_t offset, Message message, const char* code) {
    pending_.push_back(Pending{severity, offset, code, std::move(message), {}, std::nullopt});
  }
  // A finding whose message is "PATH: detail".
  template <typename Detail, typename = std::enable_if_t<std::is_invocable_v<Detail>>>
  void add(Severity severity, std::size_t offset, PathId path, Detail detail, const char* code) {
    pending_.push_back(Pending{
        severity, offset, code,
        [this, path, detail = std::move(detail)] { return paths_.text(path) + ": " + detail(); },
        {}, path});
  }
  // A finding whose detail is a fixed text.
  void add(Severity severity, std::size_t offset, PathId path, std::string detail,
           const char* code) {
    add(severity, offset, path, [detail = std::move(detail)] { return detail; }, code);
  }
  // Names the places that the message of the finding added last speaks of.
  void relate(std::vector<std::size_t> offsets) { pending_.back().related = std::move(offsets); }

  // "line L, column C" of offset, as messages name another place.
  std::string lineAndColumn(std::size_t offset) const;

  // The findings, ordered by their place (findings at one place in the
  // order they were added), at most kMaxFindingsPerCode of each code and
  // the count of the rest.
  std::vector<Finding> findings() const;

 private:
  struct Pending {
    Severity severity;
    std::size_t offset;
    const char* code;
    std::function<std::string()> message;
    std::vector<std::size_t> related;
    std::optional<PathId> path;  // what message starts with
  };

  const PathTable& paths_;
  const LineIndex lines_;
  std::vector<Pending> pending_;
};

}  // namespace thicket::check

#endif  // CHECK_REPORT_H_
