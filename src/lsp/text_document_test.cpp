/*
 * Checks TextDocument's mapping between byte offsets and protocol positions on a text with a CR
 * LF, a lone CR, a lone LF, characters of two to four bytes and a byte that starts none. It also
 * checks that a replace, which rescans only the lines it touches, leaves the same mapping as a
 * document built from the new text whole. The PrintTo overloads give gtest a readable name for a
 * failing parameter.
 */
#include "lsp/text_document.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace thicket::lsp {

namespace {

// "é" takes two bytes and one code unit, "€" three bytes and one unit, "😀"
// four bytes and two units.
const std::string kText = "ab\r\nxé€😀y\rz\n\xff!";

// One expected mapping, checked both ways: the offset must give line and character, and that
// position must give the offset back, so each place must sit at a character boundary.
struct Place {
  std::size_t line;
  std::size_t character;
  std::size_t offset;
};

void PrintTo(const Place& place, std::ostream* out) {
  *out << place.line << ":" << place.character << " at " << place.offset;
}

class PositionTest : public testing::TestWithParam<Place> {};

TEST_P(PositionTest, MapsBothWays) {
  const TextDocument document(kText);
  const Place place = GetParam();
  const Position position = document.positionOf(place.offset);
  EXPECT_EQ(position.line, place.line);
  EXPECT_EQ(position.character, place.character);
  EXPECT_EQ(document.offsetOf(Position{place.line, place.character}), place.offset);
}

INSTANTIATE_TEST_SUITE_P(Places, PositionTest,
                         testing::Values(Place{0, 0, 0}, Place{0, 2, 2},    // before CR LF
                                         Place{1, 0, 4}, Place{1, 1, 5},    // x
                                         Place{1, 2, 7}, Place{1, 3, 10},   // after é, €
                                         Place{1, 5, 14}, Place{1, 6, 15},  // after 😀, y
                                         Place{2, 0, 16}, Place{3, 0, 18},  // lone CR, LF
                                         Place{3, 1, 19},
                                         Place{3, 2, 20}),  // a byte of no character
                         [](const testing::TestParamInfo<Place>& info) {
                           // Every line and unit pair here differs from the others, as gtest needs
                           // distinct test names.
                           return "Line" + std::to_string(info.param.line) + "Unit" +
                                  std::to_string(info.param.character);
                         });

TEST(TextDocumentTest, ClampsPositionsPastTheText) {
  const TextDocument document(kText);
  EXPECT_EQ(document.offsetOf(Position{0, 99}), 2u);  // the line's end, before its line end
  // x, é and € fill units 0 to 2, and 😀 takes units 3 and 4 from byte 10, so unit 4 rounds down to
  // byte 10.
  EXPECT_EQ(document.offsetOf(Position{1, 4}), 10u);  // inside 😀: its start
  EXPECT_EQ(document.offsetOf(Position{99, 0}), kText.size());
  EXPECT_EQ(document.positionOf(999).line, 3u);
  // offsetAt counts bytes, not units: column 3 is past x and the two bytes of é, and column 99
  // stops before the CR at byte 15.
  EXPECT_EQ(document.offsetAt(1, 3), 7u);
  EXPECT_EQ(document.offsetAt(1, 99), 15u);
}

TEST(TextDocumentTest, ReplacesWithinItsBound) {
  TextDocument document("one\ntwo\n");
  EXPECT_TRUE(document.replace(4, 7, "2\n2", 100));
  EXPECT_EQ(document.text(), "one\n2\n2\n");
  EXPECT_EQ(document.positionOf(6).line, 2u);
  // The bound includes maxBytes: 8 bytes plus 5 makes 13, which is refused, while 8 plus 4 makes
  // exactly 12 and is taken.
  EXPECT_FALSE(document.replace(0, 0, "12345", 12));
  EXPECT_EQ(document.text(), "one\n2\n2\n");
  EXPECT_TRUE(document.replace(0, 0, "1234", 12));
}

// A replacement, and the text it is made in.
struct Edit {
  const char* name;
  std::string text;
  std::size_t begin;
  std::size_t end;
  std::string inserted;
};

void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.name; }

// The edits pair a CR with a LF or part them, join and split lines, work at both ends of the text
// and turn a line's ASCII flag on or off. The last one cuts into 😀 and €, which leaves broken
// sequences behind.
const Edit kEdits[] = {
    {"InsideALine", "ab\ncd\n", 1, 1, "x"},
    {"JoinsLines", "ab\ncd\nef", 1, 4, ""},
    {"SplitsALine", "abcd", 2, 2, "\n\r\n"},
    {"PairsACrWithALf", "ab\rcd", 3, 3, "\n"},
    {"PartsACrFromItsLf", "ab\r\ncd", 3, 3, "x"},
    {"TakesTheLfOfAPair", "ab\r\ncd", 3, 4, ""},
    {"PutsACrBeforeALf", "ab\ncd", 2, 2, "\r"},
    {"AtTheStart", "\nab", 0, 0, "\r"},
    {"AtTheEnd", "ab\r", 3, 3, "\n"},
    {"TheWholeText", "a\nb\nc", 0, 5, "é\r€\n😀"},
    {"NonAsciiIntoALine", "ab\ncd\nef", 4, 4, "é"},
    {"NonAsciiAway", "aé\ncd", 1, 3, ""},
    {"AcrossLinesOfManyBytes", "a😀\r\n€b\nc", 3, 9, "\n"},
};

class ReplaceTest : public testing::TestWithParam<Edit> {};

// Only the lines a change touches are scanned again: the positions after it
// are those of the whole new text.
TEST_P(ReplaceTest, MapsAsTheWholeNewText) {
  const Edit& edit = GetParam();
  TextDocument document(edit.text);
  // 100 bytes is more than any result here, so replace must succeed.
  ASSERT_TRUE(document.replace(edit.begin, edit.end, edit.inserted, 100));
  std::string text = edit.text;
  text.replace(edit.begin, edit.end - edit.begin, edit.inserted);
  const TextDocument whole(text);
  ASSERT_EQ(document.text(), text);
  for (std::size_t offset = 0; offset <= text.size(); ++offset) {
    EXPECT_EQ(document.positionOf(offset).line, whole.positionOf(offset).line) << offset;
    EXPECT_EQ(document.positionOf(offset).character, whole.positionOf(offset).character)
        << offset;
  }
  // The grid runs past line ends and past the last line, so clamping is compared as well.
  for (std::size_t line = 0; line < 6; ++line) {
    for (std::size_t character = 0; character < 6; ++character) {
      EXPECT_EQ(document.offsetOf(Position{line, character}),
                whole.offsetOf(Position{line, character}))
          << line << ":" << character;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, ReplaceTest, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<Edit>& info) { return info.param.name; });

}  // namespace

}  // namespace thicket::lsp
