/*
 * Tests AssignableValues and the blank helpers with case tables. Each row checks canHold and
 * nearValue together, and addAnyName is then shown to turn every answer about any name to yes.
 */
#include "check/values.h"

#include <string>

#include <gtest/gtest.h>

namespace thicket::check {

namespace {

TEST(Values, SaysWhichValuesAVariableMayHold) {
  AssignableValues values;
  values.addValue("lamp", "lit");
  values.addValue("lamp", "off");
  values.addValue("basket", "open");
  values.addAnything("answer");
  struct Case {
    const char* name;
    const char* value;
    bool held;
    const char* near;  // null for none
  };
  // "door" has no s:, so it can hold "open" while isSet stays false. "lamp" holds "" with no near
  // value, and "Open" and " open" are not held but are near "open".
  const Case kCases[] = {
      {"lamp", "lit", true, "lit"},     {"lamp", "on", false, nullptr},
      {"lamp", "", true, nullptr},      {"basket", "Open", false, "open"},
      {"basket", " open", false, "open"}, {"answer", "yes", true, nullptr},
      {"door", "open", true, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EXPECT_EQ(c.held, values.canHold(c.name, c.value));
    const std::string_view* near = values.nearValue(c.name, c.value);
    // Both sides are compared as strings, with "(none)" standing for null, so a mismatch shows the
    // value.
    EXPECT_EQ(c.near == nullptr ? "(none)" : c.near, near == nullptr ? "(none)" : std::string(*near));
  }
  EXPECT_TRUE(values.isSet("answer"));
  EXPECT_TRUE(values.isAnything("answer"));
  EXPECT_FALSE(values.isAnything("lamp"));
  EXPECT_FALSE(values.isSet("door"));
  // addAnyName comes after the table, so the earlier answers are not changed by it. After it, even
  // "lamp"="on" is held.
  values.addAnyName();
  EXPECT_TRUE(values.isSet("door"));
  EXPECT_TRUE(values.canHold("lamp", "on"));
  EXPECT_TRUE(values.isAnything("lamp"));
}

TEST(Values, ShowsWhereTheBlanksAre) {
  struct Case {
    const char* text;
    const char* where;
    const char* trimmed;
  };
  // The tab in "\tx " counts as a blank; the blank inside "a b" is not at an end.
  const Case kCases[] = {
      {"room", "", "room"},
      {"room ", "ends with a blank", "room"},
      {" garden", "starts with a blank", "garden"},
      {"\tx ", "starts and ends with blanks", "x"},
      {"a b", "", "a b"},
      {"", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.where, outerBlanks(c.text));
    // hasOuterBlank is true exactly when outerBlanks says something.
    EXPECT_EQ(*c.where != '\0', hasOuterBlank(c.text));
    EXPECT_EQ(c.trimmed, trimBlanks(c.text));
  }
}

}  // namespace

}  // namespace thicket::check
