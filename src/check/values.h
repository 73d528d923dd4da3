// The values that a game's s: directives can give its variables, as written
// in the file, and how a tested value compares with them.
#ifndef CHECK_VALUES_H_
#define CHECK_VALUES_H_

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

class AssignableValues {
 public:
  // An s:name=value whose name and value are written out.
  void addValue(const std::string& name, const std::string& value);
  // An s: that may give name any value: one that asks the player, or one
  // whose value holds a reference.
  void addAnything(const std::string& name);
  // An s: whose name is built from references: any variable may get any value.
  void addAnyName() { anyName_ = true; }

  // True when some s: may set name.
  bool isSet(const std::string& name) const;
  // True when name may hold value in play: its s: directives give it, or
  // nothing can be said; "" is held before the first s:.
  bool canHold(const std::string& name, const std::string& value) const;
  // A value given to name that equals value once letter case and blanks at
  // either end are set aside, or null.
  const std::string* nearValue(const std::string& name, const std::string& value) const;
  // The literal values given to name, in byte order. REQUIRES: isSet(name).
  const std::set<std::string>& valuesOf(const std::string& name) const;

 private:
  struct Values {
    bool anything = false;
    std::set<std::string> literal;
    // Each literal value under its form without case and outer blanks.
    std::map<std::string, std::string> byFolded;
  };
  std::map<std::string, Values, std::less<>> byName_;
  bool anyName_ = false;
};

// True when text starts or ends with a blank or a tab.
bool hasOuterBlank(std::string_view text);

// Says where text has blanks at its ends, as "ends with a blank" or "starts
// and ends with blanks"; "" when it has none.
std::string outerBlanks(std::string_view text);

// text without blanks and tabs at either end.
std::string_view trimBlanks(std::string_view text);

#endif  // CHECK_VALUES_H_
