/*
 * Checks parseDirective over a table of texts, both directives and plain texts, for the
 * lower-cased letter and the body cut at its first NUL.
 */
#include "actions/directive.h"

#include <string>

#include <gtest/gtest.h>

namespace thicket {

namespace {

TEST(ParseDirective, TakesTheLetterLowerCasedAndTheTextUpToNul) {
  struct Case {
    std::string text;
    bool directive;
    char letter;
    std::string body;
  };
  // The std::string forms with a length keep their NUL bytes, which a bare literal would drop.
  const Case kCases[] = {
      {"s:door=open", true, 's', "door=open"},
      {"S:x", true, 's', "x"},
      {"X: hello", true, 'x', " hello"},
      {"e:", true, 'e', ""},
      {std::string("c:look\0north", 12), true, 'c', "look"},
      {"::", true, ':', ""},
      {"s", false, 0, ""},
      {":s", false, 0, ""},
      {"plain text", false, 0, ""},
      {std::string("\0:x", 3), false, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Each case starts from letter 0 and an empty body, so a refused text must leave both as they
    // were.
    Directive directive{0, ""};
    ASSERT_EQ(c.directive, parseDirective(c.text, &directive));
    EXPECT_EQ(c.letter, directive.letter);
    EXPECT_EQ(c.body, directive.body);
  }
}
}  // namespace

}  // namespace thicket
