// The values that a game's s: directives can give its variables, as written
// in the file, and how a tested value compares with them.
#ifndef CHECK_VALUES_H_
#define CHECK_VALUES_H_

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace thicket::check {

// Names and values are kept as views: the texts they point into (the game's
// document) must outlive the table.
class AssignableValues {
 public:
  // An s:name=value whose name and value are written out.
  void addValue(std::string_view name, std::string_view value);
  // An s: that may give name any value: one that asks the player, or one
  // whose value holds a reference.
  void addAnything(std::string_view name);
  // An s: whose name is built from references: any variable may get any value.
  void addAnyName() { anyName_ = true; }

  // True when some s: may set name.
  bool isSet(std::string_view name) const;
  // True when some s: may give name any value.
  bool isAnything(std::string_view name) const;
  // True when name may hold value in play: its s: directives give it, or
  // nothing can be said; "" is held before the first s:.
  bool canHold(std::string_view name, std::string_view value) const;
  // A value given to name that equals value once letter case and blanks at
  // either end are set aside, or null.
  const std::string_view* nearValue(std::string_view name, std::string_view value) const;
  // The literal values given to name, in byte order.
  const std::set<std::string_view>& valuesOf(std::string_view name) const;

 private:
  struct Values {
    bool anything = false;
    std::set<std::string_view> literal;
    // Each literal value under its form without case and outer blanks, made
    // when first asked for.
    mutable std::map<std::string, std::string_view> byFolded;
  };
  std::map<std::string_view, Values> byName_;
  bool anyName_ = false;
};

// True when text starts or ends with a blank or a tab.
bool hasOuterBlank(std::string_view text);

// Says where text has blanks at its ends, as "ends with a blank" or "starts
// and ends with blanks"; "" when it has none.
std::string outerBlanks(std::string_view text);

// text without blanks and tabs at either end.
std::string_view trimBlanks(std::string_view text);

// Why blanks at the ends of a name (or of a value next to "=") are a slip,
// as the stray-blank warning says, and as a rename refuses such a name.
constexpr char kStrayBlankReason[] = "blanks belong to the names and values they touch";

}  // namespace thicket::check

#endif  // CHECK_VALUES_H_
