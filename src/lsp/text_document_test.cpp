#include "lsp/text_document.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace thicket::lsp {

namespace {

// "é" takes two bytes and one code unit, "€" three bytes and one unit, "😀"
// four bytes and two units.
const std::string kText = "ab\r\nxé€😀y\rz\n\xff!";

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
                           return "Line" + std::to_string(info.param.line) + "Unit" +
                                  std::to_string(info.param.character);
                         });

TEST(TextDocumentTest, ClampsPositionsPastTheText) {
  const TextDocument document(kText);
  EXPECT_EQ(document.offsetOf(Position{0, 99}), 2u);  // the line's end, before its line end
  EXPECT_EQ(document.offsetOf(Position{1, 4}), 10u);  // inside 😀: its start
  EXPECT_EQ(document.offsetOf(Position{99, 0}), kText.size());
  EXPECT_EQ(document.positionOf(999).line, 3u);
  EXPECT_EQ(document.offsetAt(1, 3), 7u);
  EXPECT_EQ(document.offsetAt(1, 99), 15u);
}

TEST(TextDocumentTest, ReplacesWithinItsBound) {
  TextDocument document("one\ntwo\n");
  EXPECT_TRUE(document.replace(4, 7, "2\n2", 100));
  EXPECT_EQ(document.text(), "one\n2\n2\n");
  EXPECT_EQ(document.positionOf(6).line, 2u);
  EXPECT_FALSE(document.replace(0, 0, "12345", 12));
  EXPECT_EQ(document.text(), "one\n2\n2\n");
  EXPECT_TRUE(document.replace(0, 0, "1234", 12));
}

}  // namespace

}  // namespace thicket::lsp
