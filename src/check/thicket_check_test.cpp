#include "check/thicket_check.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(RunThicketCheck, ShowsTheProjectVersion) {
  const char* const argv[] = {"thicket-check", "--version", "no-such-file.json"};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(0, runThicketCheck(3, argv, out, err));
  EXPECT_EQ(std::string("thicket-check ") + kThicketCheckVersion + "\n", out.str());
  EXPECT_EQ("", err.str());
  EXPECT_NE(std::string::npos, std::string(kThicketCheckVersion).find('.'));
}

}  // namespace
