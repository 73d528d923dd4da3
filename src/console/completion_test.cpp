#include "console/completion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace thicket {

namespace {

TEST(Completion, CompletesFromTheVocabulary) {
  const std::vector<std::string> words = {"lamp", "lantern", "lanterns", "look", "take"};
  struct Case {
    const char* prefix;
    const char* want;
  } cases[] = {
      {"ta", "ke "},     // the only word
      {"lo", "ok "},
      {"LO", "ok "},     // case does not matter
      {"lan", "tern"},   // what lantern and lanterns share
      {"la", ""},        // lamp and lantern share no more
      {"x", ""},         // no word
      {"take", " "},     // the whole word
      {"takes", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(c.want, completeWord(words, c.prefix));
  }
}

TEST(Completion, NeverCutsACharacterOfUtf8) {
  // café and cafè share "caf" and the first byte of their last letter.
  const std::vector<std::string> words = {"caf\xC3\xA8", "caf\xC3\xA9", "cr\xC3\xA8me"};
  struct Case {
    const char* prefix;
    const char* want;
  } cases[] = {
      {"c", ""},
      {"ca", "f"},
      {"caf", ""},
      {"caf\xC3\xA9", " "},
      {"CR", "\xC3\xA8me "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(c.want, completeWord(words, c.prefix));
  }
}

}  // namespace

}  // namespace thicket
