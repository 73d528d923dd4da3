// For tests: JSON text parsed with the game's reader, and a value written
// back as compact JSON, so that documents compare as short strings.
#ifndef GAME_TEST_JSON_H_
#define GAME_TEST_JSON_H_

#include <string>

#include <json/value.h>
#include <json/writer.h>

#include <gtest/gtest.h>

#include "game/game_file.h"

namespace thicket {

inline Json::Value parse(const std::string& text) {
  Json::Value document;
  std::string err;
  EXPECT_TRUE(parseGameText(text, &document, &err)) << err;
  return document;
}

inline std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

}  // namespace thicket

#endif  // GAME_TEST_JSON_H_
