/*
 * Tests parseCondition and conditionHolds against one variable table. The cases cover literal
 * conditions, names and values built from references, values that carry "=", unset variables read
 * as "", the substitution limit and the work charged to the budget.
 */
#include "vars/condition.h"

#include <string>

#include <gtest/gtest.h>

namespace thicket {

namespace {

TEST(Condition, HoldsWhenTheVariableHoldsExactlyTheValue) {
  // "[NULL]" is a real name here, so "%nobody%=guard" holds: the unset nobody substitutes as
  // "[NULL]", whose value is "guard". "big" holds 70000 bytes, past kMaxSubstitutedBytes, so its
  // reference adds nothing and "%big%=1" reads as "=1", whose empty name is unset and gives "",
  // not "1".
  const VariableTable variables{{"door", "open"}, {"key", "a=b"}, {"[NULL]", "guard"},
                                {"who", "door"},  {"eq", "door=op"}, {"empty", ""},
                                {"big", std::string(70000, 'x')}};
  struct Case {
    const char* text;
    bool holds;
  } cases[] = {
      {"door=open", true},      {"door=Open", false},   {"door = open", false},
      {"door=", false},         {"unset=", true},        {"empty=", true},
      {"key=a=b", true},        {"door", false},         {"", false},
      {"%who%=open", true},     {"%nobody%=guard", true}, {"%eq%en", true},
      {"%eq%", false},          {"door=%door%", true},  {"door=op%empty%en", true},
      {"%who%=ope", false},     {"%who%=openX", false},  {"%big%=1", false},
      {"unset=%big%", true},  // a value past the substitution limit adds nothing
  };
  // One scratch and one budget serve every case; conditionHolds clears the scratch before it
  // gathers a name.
  std::string scratch;
  WorkBudget budget;
  for (const Case& c : cases) {
    EXPECT_EQ(c.holds, conditionHolds(variables, parseCondition(c.text), &scratch, budget))
        << c.text;
  }
}

TEST(Condition, ReadsTheNameAndValueOfALiteralCondition) {
  const Condition condition = parseCondition("lamp=lit=on");
  EXPECT_TRUE(condition.split);
  EXPECT_EQ("lamp", condition.name);
  EXPECT_EQ("lit=on", condition.value);
  EXPECT_FALSE(parseCondition("lamp").split);
  EXPECT_TRUE(parseCondition("%x%=1").substituted);
  EXPECT_FALSE(parseCondition("%x%=1").split) << "the name comes from a variable";
  const Condition fixedName = parseCondition("x=%y%");
  EXPECT_TRUE(fixedName.substituted && fixedName.split);
  EXPECT_EQ("x", fixedName.name);
}

TEST(Condition, ChargesTheTestAndTheBytesItReads) {
  const VariableTable variables{{"big", std::string(32 << 10, 'x')}};
  WorkBudget budget;
  std::string scratch;
  // 32 KiB stays under the substitution limit, so every byte of the value is read and charged, on
  // top of the one unit for the test.
  conditionHolds(variables, parseCondition("%big%=1"), &scratch, budget);
  EXPECT_GE(budget.spent(), 1 + (32u << 10) / WorkBudget::kBytesPerUnit);
}

}  // namespace

}  // namespace thicket
