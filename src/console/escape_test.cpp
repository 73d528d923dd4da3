#include "console/escape.h"

#include <gtest/gtest.h>

namespace thicket {

TEST(EscapeForDisplay, KeepsPrintableTextAndEscapesWhatATerminalActsOn) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"take lamp", "take lamp"},
      {"plain \\ \"text\"", "plain \\ \"text\""},
      {std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
      {"caf\xc3\xa9 \xe7\x81\xaf", "caf\xc3\xa9 \xe7\x81\xaf"},  // UTF-8 is kept
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
      {"\xc2\x9b" "2J", "\\u009b2J"},              // C1 CSI in UTF-8
      {"\x9b" "2J", "\\x9b2J"},                    // C1 CSI as a lone byte
      {"\xe2\x80\xae" "evil", "\\u202eevil"},      // right-to-left override
      {"\xe2\x81\xa6" "x\xe2\x81\xa9", "\\u2066x\\u2069"},  // isolates
      {"\xe2\x80\x94", "\xe2\x80\x94"},            // an em dash stays
      {"\xe2\x80\xaf", "\xe2\x80\xaf"},            // U+202F is no override
      {"\xf0\x9f\x8f\xa0 home", "\xf0\x9f\x8f\xa0 home"},  // continuation 0x8f kept
      {"\xe2\x80", "\xe2\x80"},                    // a cut character stays as it is
  };
  for (const auto& c : cases) EXPECT_EQ(escapeForDisplay(c.in), c.out) << c.in;
}

}  // namespace thicket
