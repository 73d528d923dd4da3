/*
 * Tests the variable table: lookups with a fallback, substitution between percent signs, and the
 * byte budget that set, assign and erase keep. Substitution pairs signs from the left, so a lone
 * sign swallows text up to the next one. A name that is not in the table becomes [NULL]. set
 * refuses any change that would take bytes() past kMaxBytes, and every entry costs at least
 * kEntryBytes. assign stores past that bound but still counts what it stores.
 */
#include "vars/variable_table.h"

#include <gtest/gtest.h>

namespace thicket {

namespace {

TEST(VariableTable, LookupOrFallsBackToTheFallbackOrTheKey) {
  const VariableTable table{{"door", "open"}, {"empty", ""}};
  EXPECT_EQ("open", lookupOr(table, "door", "[NULL]"));
  EXPECT_EQ("", lookupOr(table, "empty", "[NULL]"));
  EXPECT_EQ("[NULL]", lookupOr(table, "missing", "[NULL]"));
  EXPECT_EQ("", lookupOr(table, "missing", ""));
  // A null fallback makes the missing key itself the result.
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
  // Worked case: in "50% off, %who%" the first two signs pair around the name " off, ", which is
  // missing and gives [NULL]. That leaves "who%" with one unpaired sign, which stays as text.
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, substituteVariables(vars, c.text)) << c.text;
  }
  const VariableTable withEmptyName{{"", "E"}};
  EXPECT_EQ("E", substituteVariables(withEmptyName, "%%"));
}

TEST(VariableTable, OneSubstitutionAddsAtMostItsLimitOfValues) {
  const VariableTable vars{{"a", std::string(kMaxSubstitutedBytes / 2, 'a')},
                           {"b", std::string(kMaxSubstitutedBytes, 'b')}};
  // Each a is half the limit: the first two fill it and the third adds nothing, so the result is
  // the limit plus three dashes.
  EXPECT_EQ(kMaxSubstitutedBytes + 3, substituteVariables(vars, "%a%-%a%-%a%-").size());
  // b alone exceeds what is left after one a, so only a and the bar remain.
  EXPECT_EQ(kMaxSubstitutedBytes / 2 + 1, substituteVariables(vars, "%a%|%b%").size());
}

TEST(VariableTable, CountsWhatEveryEntryCosts) {
  VariableTable table;
  EXPECT_TRUE(table.set("a", "1"));
  EXPECT_GE(table.bytes(), VariableTable::kEntryBytes);
  // Short names each cost a whole entry: the table fills long before its
  // names and values do.
  std::size_t stored = 0;
  while (table.set("v" + std::to_string(stored), "x")) ++stored;
  // Together these bounds show that each entry costs more than kEntryBytes but less than twice it.
  EXPECT_LT(stored, VariableTable::kMaxBytes / VariableTable::kEntryBytes);
  EXPECT_GT(stored, VariableTable::kMaxBytes / (2 * VariableTable::kEntryBytes));
  EXPECT_LE(table.bytes(), VariableTable::kMaxBytes);
  EXPECT_EQ(nullptr, table.find("v" + std::to_string(stored)));
  // Making a value shorter frees room, and so does emptying one.
  EXPECT_FALSE(table.set("a", std::string(1000, 'x')));
  EXPECT_TRUE(table.set("v0", ""));
  EXPECT_TRUE(table.set("v1", ""));
  EXPECT_EQ("", *table.find("v0"));
}

TEST(VariableTable, AssignedValuesCountToo) {
  // A value stored past the bound (the remainder) is counted, so replacing it
  // cannot free room that was never counted.
  VariableTable table;
  const std::string line(1000, 'w');
  // Naming each entry after the current byte count keeps the names distinct until set refuses.
  while (table.set("f" + std::to_string(table.bytes()), std::string(4000, 'f'))) {
  }
  const std::size_t full = table.bytes();
  table.assign("remainder", line);
  EXPECT_GT(table.bytes(), full + line.size());
  EXPECT_TRUE(table.set("remainder", ""));
  EXPECT_GE(table.bytes(), full);
  EXPECT_FALSE(table.set("more", std::string(4000, 'f')));
}

TEST(VariableTable, EraseUnsetsAndFreesWhatTheEntryCost) {
  VariableTable table;
  table.set("a", "1");
  const std::size_t one = table.bytes();
  table.set("b", std::string(5000, 'b'));
  table.erase("b");
  // Erasing a name that is not present changes nothing.
  table.erase("missing");
  EXPECT_EQ(nullptr, table.find("b"));
  EXPECT_EQ(one, table.bytes());
  EXPECT_EQ(1u, table.entries().size());
}

}  // namespace

}  // namespace thicket
