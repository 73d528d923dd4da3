// Member paths of a game file, such as game/open/door or synonyms[0]/subs[1],
// stored once for the checker: each path is its last step and the id of the
// path above it, so a deep path under long keys costs one step, and its text
// is built only for a finding that is written.
#ifndef CHECK_PATHS_H_
#define CHECK_PATHS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

namespace thicket::check {

class PathTable {
 public:
  using Id = std::size_t;
  // The empty path: the top of the file.
  static constexpr Id kTop = 0;

  PathTable();

  // The member key of the object at parent. key must outlive the table; the
  // document's own keys and literals do.
  Id member(Id parent, std::string_view key);
  Id element(Id parent, Json::ArrayIndex index);
  // An overlay of the node at parent, element of its *status* as the tree
  // walk tells it. condition, when not null, is the overlay's "*if*" text,
  // which must outlive the table: the overlay is then shown by it, as
  // [room=hall], else by its *status* member and element.
  Id overlay(Id parent, Json::ArrayIndex element, const std::string_view* condition);

  Id parent(Id id) const { return steps_[id].parent; }

  // The key of a member step.
  std::string_view key(Id id) const { return std::string_view(steps_[id].key, steps_[id].size); }

  // The step's key when it is a word that a line must hold to reach the
  // path's value: a key below the top-level member, no part of an overlay.
  // Else "" (as for the "" key itself).
  std::string_view word(Id id) const;

  // The path as findings show it (see pathText).
  std::string text(Id id) const;

  // The top-level member that the path starts at ("" for the top itself).
  std::string_view topKey(Id id) const;

  // The words on the path, innermost first, without the top-level member:
  // the keys a line must hold to reach the path's value ("" included).
  std::vector<std::string_view> keysBelowTop(Id id) const;

 private:
  enum class Kind : unsigned char { kMember, kElement, kOverlay, kCondition };
  struct Step {
    Id parent;
    Id top;            // the path's first step: its top-level member
    const char* key;   // the key or the condition; null for an element
    std::size_t size;  // the key's length, or the element's index
    Kind kind;
  };

  Id add(Id parent, const char* key, std::size_t size, Kind kind);

  std::vector<Step> steps_;
};

using PathId = PathTable::Id;

}  // namespace thicket::check

#endif  // CHECK_PATHS_H_
