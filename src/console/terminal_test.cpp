/*
 * Checks how a column count becomes a wrap width at its bounds (0, the floor of 4, the default
 * above it), and that a non-terminal gets the default.
 */
#include "console/terminal.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "console/console.h"

namespace thicket {

namespace {

TEST(Terminal, NarrowTerminalsFoldOneColumnShortOfTheirWidth) {
  struct Case {
    unsigned columns;
    std::size_t want;
  } cases[] = {
      {0, 79},  {1, 4},   {5, 4},    {6, 5},    {40, 39},
      {50, 49}, {79, 78}, {80, 79},  {81, 79},  {200, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(c.want, wrapWidthForColumns(c.columns));
  }
}

TEST(Terminal, APipeIsNoTerminal) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  // The size ioctl fails on a pipe, so the default comes back without a zeroed size being used.
  EXPECT_EQ(kDefaultWrapWidth, terminalWrapWidth(fds[1]));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

}  // namespace thicket
