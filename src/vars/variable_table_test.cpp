#include "vars/variable_table.h"

#include <gtest/gtest.h>

namespace {

TEST(VariableTable, LookupOrFallsBackToTheFallbackOrTheKey) {
  const VariableTable table{{"door", "open"}, {"empty", ""}};
  EXPECT_EQ("open", lookupOr(table, "door", "[NULL]"));
  EXPECT_EQ("", lookupOr(table, "empty", "[NULL]"));
  EXPECT_EQ("[NULL]", lookupOr(table, "missing", "[NULL]"));
  EXPECT_EQ("", lookupOr(table, "missing", ""));
  EXPECT_EQ("missing", lookupOr(table, "missing", nullptr));
  EXPECT_EQ("k", lookupOr(VariableTable{}, "k", nullptr));
}

TEST(VariableTable, SubstitutePairsPercentSignsLeftToRight) {
  const VariableTable vars{{"who", "Ann"}, {"empty", ""}, {"ref", "%who%"}};
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"no signs", "no signs"},
      {"hi %who%!", "hi Ann!"},
      {"hi %nobody%", "hi [NULL]"},
      {"[%empty%]", "[]"},
      {"%%", "[NULL]"},
      {"50% off", "50% off"},
      {"%who% and %", "Ann and %"},
      {"50% off, %who%", "50[NULL]who%"},
      {"%who%%who%", "AnnAnn"},
      {"%ref%", "%who%"},
      {"%WHO% % who%", "[NULL] [NULL]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, substituteVariables(vars, c.text)) << c.text;
  }
  VariableTable withEmptyName{{"", "E"}};
  EXPECT_EQ("E", substituteVariables(withEmptyName, "%%"));
}

}  // namespace
