/*
 * Parses small JSON texts, normalizes them and compares their compact text with what is wanted.
 */
#include "game/normalize.h"

#include <string>

#include <gtest/gtest.h>

#include "game/game_file.h"
#include "game/test_json.h"

namespace thicket {

namespace {

TEST(Normalize, LowercaseInPlaceChangesOnlyAsciiCapitals) {
  // Bytes at or above 0x80 are kept as they are.
  std::string text = "DOOR-2 \xC3\x84z";
  EXPECT_EQ("door-2 \xC3\x84z", lowercaseInPlace(text));
  EXPECT_EQ("door-2 \xC3\x84z", text);
}

TEST(Normalize, CollidingKeysKeepTheLastValueNotAlreadyLowerCase) {
  // In the first case, LOOK sorts before Look in byte order and is moved first, so Look's 2
  // overwrites it and the lower-case look's 3. The [{"K":2}] case shows that an array inside an
  // array is not entered.
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {R"({"LOOK":1,"Look":2,"look":3})", R"({"look":2})"},
      {R"({"Look":2,"look":3})", R"({"look":2})"},
      {R"({"look":3})", R"({"look":3})"},
      {R"({"A":{"B":{"C":1}},"a":{"x":2}})", R"({"a":{"b":{"c":1}}})"},
      {R"({"S":[{"W":1},[{"K":2}],"T"],"E":{},"N":null})",
       R"({"e":{},"n":null,"s":[{"w":1},[{"K":2}],"T"]})"},
      {R"({"Text":"Value STAYS"})", R"({"text":"Value STAYS"})"},
  };
  for (const Case& c : cases) {
    Json::Value document = parse(c.in);
    normalizeKeys(document);
    EXPECT_EQ(c.want, compact(document)) << c.in;
  }
}

TEST(Normalize, DeepChainsAreNormalizedToTheBottom) {
  const int depth = 450;  // an object and an array per level: 900 levels
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"Key\":[1,";
  text += "{\"Last\":0}";
  for (int i = 0; i < depth; ++i) text += "]}";
  Json::Value document = parse(text);
  normalizeKeys(document);
  const Json::Value* node = &document;
  // Each level's Key became key, and its element 1 holds the next level down.
  for (int i = 0; i < depth; ++i) node = &(*node)["key"][1];
  EXPECT_EQ("{\"last\":0}", compact(*node));
}

}  // namespace

}  // namespace thicket
