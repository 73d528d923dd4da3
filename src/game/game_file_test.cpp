#include "game/game_file.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <json/writer.h>

#include <gtest/gtest.h>

#include "game/normalize.h"
#include "game/synonyms.h"

namespace {

Json::Value parse(const std::string& text) {
  Json::Value document;
  std::string err;
  EXPECT_TRUE(parseGameText(text, &document, &err)) << err;
  return document;
}

std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

TEST(GameFile, ParseAcceptsCommentsExtraTextAndRepeatedKeys) {
  EXPECT_EQ("{\"a\":2}", compact(parse("// c\n{\"a\": /* c */ 1, \"a\": 2}\r\n trailing junk")));
}

TEST(GameFile, ParseRejectsWhatTheReaderMustNotAccept) {
  struct Case {
    const char* text;
    const char* err;
  } cases[] = {
      {"", "Syntax error:\n* Line 1, Column 1\n  Syntax error: value, object or array expected.\n"},
      {"[1,2,]", nullptr},
      {"\xEF\xBB\xBF{}", nullptr},
      {"{'a': 1}", nullptr},
      {"[NaN]", nullptr},
      {"[1,,2]", nullptr},
      {"{1: 2}", nullptr},
  };
  for (const Case& c : cases) {
    Json::Value document;
    std::string err;
    EXPECT_FALSE(parseGameText(c.text, &document, &err)) << c.text;
    EXPECT_EQ(0u, err.rfind("Syntax error:\n", 0)) << err;
    if (c.err != nullptr) {
      EXPECT_EQ(c.err, err);
    }
  }
}

TEST(GameFile, NestingPastTheReaderLimitIsASyntaxError) {
  const auto nested = [](int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  Json::Value document;
  std::string err;
  EXPECT_TRUE(parseGameText(nested(1000), &document, &err));
  EXPECT_FALSE(parseGameText(nested(1001), &document, &err));
  EXPECT_EQ("Syntax error:\nExceeded stackLimit in readValue().", err);
}

TEST(GameFile, LoadReadsRegularFilesUpToTheLimitOnly) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("thicket-game-file-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "game.json") << "{\"start\": \"Hi.\"}";
  // Sparse files of NUL bytes: one at the limit is read and fails to parse,
  // one byte longer is not read at all.
  std::ofstream(dir / "at-limit.json").close();
  fs::resize_file(dir / "at-limit.json", kMaxGameFileBytes);
  std::ofstream(dir / "past-limit.json").close();
  fs::resize_file(dir / "past-limit.json", kMaxGameFileBytes + 1);
  const struct {
    const char* name;
    bool loads;
    const char* err;
  } cases[] = {
      {"game.json", true, ""},
      {"at-limit.json", false, kSyntaxErrorPrefix},
      {"past-limit.json", false, kErrorOpening},
      {".", false, kErrorOpening},
      {"missing.json", false, kErrorOpening},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value document;
    std::string err;
    EXPECT_EQ(c.loads, loadGameFile((dir / c.name).string(), &document, &err));
    EXPECT_EQ(c.err, err.substr(0, std::strlen(c.err)));
  }
  fs::remove_all(dir);
}

TEST(GameFile, LoadingMessagesAreDistinctAndNamePlainFaults) {
  const std::set<std::string> messages(kLoadingMessages,
                                       kLoadingMessages + kLoadingMessageCount);
  EXPECT_EQ(kLoadingMessageCount, messages.size());
  for (const char* message : {kErrorOpening, kNotAnObject, kSynonymsNotArray,
                              kInvalidSynonymEntry, kInvalidSynonym}) {
    EXPECT_EQ(1u, messages.count(message)) << message;
  }
  EXPECT_EQ(0u, messages.count(kSyntaxErrorPrefix));
}

TEST(Normalize, LowercaseInPlaceChangesOnlyAsciiCapitals) {
  std::string text = "DOOR-2 \xC3\x84z";
  EXPECT_EQ("door-2 \xC3\x84z", lowercaseInPlace(text));
  EXPECT_EQ("door-2 \xC3\x84z", text);
}

TEST(Normalize, CollidingKeysKeepTheLastValueNotAlreadyLowerCase) {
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
  for (int i = 0; i < depth; ++i) node = &(*node)["key"][1];
  EXPECT_EQ("{\"last\":0}", compact(*node));
}

struct SynonymResult {
  bool ok;
  std::string err;
  SynonymTable table;
};

SynonymResult synonyms(const std::string& text) {
  Json::Value document = parse(text);
  normalizeKeys(document);
  SynonymResult result;
  result.ok = loadSynonyms(document, result.table, &result.err);
  return result;
}

TEST(Synonyms, FillsTheTableLowerCasedLastWins) {
  const SynonymResult r = synonyms(R"({"Synonyms":[
      {"Word":"Take","SUBS":["GET","Grab"]},
      {"word":"steal","subs":["grab"]},
      {"word":7,"subs":[true, 8]},
      {"word":"a","subs":["b"]},{"word":"b","subs":["c"]},
      {"word":"same","subs":["same"]},
      {"word":"keep","subs":[]}]})");
  ASSERT_TRUE(r.ok) << r.err;
  const SynonymTable want{{"get", "take"}, {"grab", "steal"}, {"true", "7"}, {"8", "7"},
                          {"b", "a"},      {"c", "b"},        {"same", "same"}};
  EXPECT_EQ(want, r.table);
}

TEST(Synonyms, ReportsEachFaultWithItsMessage) {
  struct Case {
    const char* text;
    const char* err;
  } cases[] = {
      {"{}", kSynonymsNotArray},
      {"null", kSynonymsNotArray},
      {R"({"synonyms":{}})", kSynonymsNotArray},
      {R"({"synonyms":[null]})", kInvalidSynonymEntry},
      {R"({"synonyms":["take"]})", kInvalidSynonymEntry},
      {R"({"synonyms":[[1]]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":"take"}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":"take","subs":"get"}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":"","subs":[]}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"subs":["get"]}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":["take"],"subs":["get"]}]})", kInvalidSynonymEntry},
      {R"({"synonyms":[{"word":"take","subs":[""]}]})", kInvalidSynonym},
      {R"({"synonyms":[{"word":"take","subs":[null]}]})", kInvalidSynonym},
      {R"({"synonyms":[{"word":"take","subs":[{}]}]})", kInvalidSynonym},
      {R"({"synonyms":[{"word":"take","subs":["get", ""]}]})", kInvalidSynonym},
  };
  for (const Case& c : cases) {
    const SynonymResult r = synonyms(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(c.err, r.err) << c.text;
  }
}

}  // namespace
