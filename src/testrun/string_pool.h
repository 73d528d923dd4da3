// The strings of exploration's states, each kept once.
#ifndef TESTRUN_STRING_POOL_H_
#define TESTRUN_STRING_POOL_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace thicket::testrun {

// Strings kept once each and known by number: the names and values of the
// variables of every state the search holds.
class StringPool {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // What one string costs beyond its bytes: its header, its index entry and
  // the allocator's bookkeeping.
  static constexpr std::size_t kEntryBytes = 112;

  // The number of text, or kNone when it is not kept.
  std::uint32_t find(std::string_view text) const {
    const auto it = ids_.find(text);
    return it != ids_.end() ? it->second : kNone;
  }
  // The number of text, kept from now on.
  std::uint32_t add(std::string_view text);
  const std::string& at(std::uint32_t id) const { return strings_[id]; }
  // The strings kept, numbered from 0 in the order they came.
  std::uint32_t size() const { return static_cast<std::uint32_t>(strings_.size()); }
  std::size_t bytes() const { return bytes_; }

 private:
  std::deque<std::string> strings_;  // never moved, so the views stay valid
  std::unordered_map<std::string_view, std::uint32_t> ids_;
  std::size_t bytes_ = 0;
};

}  // namespace thicket::testrun

#endif  // TESTRUN_STRING_POOL_H_
