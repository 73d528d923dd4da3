/*
 * Checks scanObjects against hand-counted byte offsets by turning its result into short strings.
 * describe() gives each object's offset, a "*" when it is normalized, and each member's key with
 * its key and value offsets. separators() gives trailing commas and dropped tokens. The cases
 * cover where keys and values stand, repeated keys, which objects loading lower-cases, the odd
 * separators the reader takes, and how far a scan gets before text the reader refuses.
 */
#include "check/source_scan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace thicket::check {

namespace {

// Objects as "offset[*]{key@keyOffset>valueOffset ...}", * when normalized.
std::string describe(const std::vector<ObjectSite>& objects) {
  std::string text;
  for (const ObjectSite& object : objects) {
    text += std::to_string(object.offset) + (object.normalized ? "*" : "") + "{";
    for (const MemberSite& member : object.members) {
      text += member.key + "@" + std::to_string(member.keyOffset) + ">" +
              std::to_string(member.valueOffset) + " ";
    }
    text += "} ";
  }
  return text;
}

TEST(ScanObjects, FindsKeysValuesAndRepeats) {
  struct Case {
    std::string text;
    std::string objects;
  };
  // In the third case the root's "{" stands at byte 9, after the leading comment, and its value at
  // 27, after a line comment and a block comment; the object after the root yields nothing. In the
  // sixth case the object in an array inside "a" keeps its keys, while the object that is an
  // element of "a" is lower-cased.
  const Case kCases[] = {
      {"{}", "0*{} "},
      {"{\"a\":1,\"A\":2,\"a\":3}", "0*{a@1>5 A@7>11 a@13>17 } "},
      {" /* c */ {\"a\" // x\n : /**/ \"v\"} trailing {\"b\":1}",
       "9*{a@10>27 } "},
      {"{\"k\\u0061\":{\"b\":[{\"c\":[]}]}}", "0*{ka@1>11 } 11*{b@12>16 } 17*{c@18>22 } "},
      {"{\"x\":1,\"y\\n\":2,\"z\":3}", "0*{x@1>5 y\n@7>13 z@15>19 } "},
      {"{\"a\":[[{\"X\":1}],{\"Y\":{\"Z\":2}}]}",
       "0*{a@1>5 } 7{X@8>12 } 16*{Y@17>21 } 21*{Z@22>26 } "},
      {"{\"s\":\"a \\\"}\\\" b\",\"t\":[1,true,null,-2.5e3]}", "0*{s@1>5 t@17>21 } "},
      {"{\"a\":[{\"b\":[{\"c\":{\"d\":1}}]}]}",
       "0*{a@1>5 } 6*{b@7>11 } 12*{c@13>17 } 17*{d@18>22 } "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.objects, describe(scanObjects(c.text)));
  }
}

TEST(ScanObjects, MarksObjectsThatLoadingLeavesAlone) {
  // Objects in an array inside an array keep their keys, and so does
  // everything below them.
  EXPECT_EQ("0*{a@1>5 } 7{B@8>12 } 12{C@13>17 } ",
            describe(scanObjects("{\"a\":[[{\"B\":{\"C\":1}}]]}")));
}

// Each object's separators that are no plain comma, as "offset:,", for a
// trailing comma, or "offset:text" and "offset:\"text\"" for dropped tokens.
std::string separators(const std::vector<ObjectSite>& objects) {
  std::string text;
  for (const ObjectSite& object : objects) {
    if (object.trailingComma != ObjectSite::kNoComma) {
      text += std::to_string(object.trailingComma) + ":, ";
    }
    for (const DroppedToken& token : object.dropped) {
      const std::string quote = token.string ? "\"" : "";
      text += std::to_string(token.offset) + ":" + quote + token.text + quote + " ";
    }
  }
  return text;
}

TEST(ScanObjects, TakesTheSeparatorsTheReaderTakes) {
  struct Case {
    std::string text;
    std::string objects;
    std::string separators;
  };
  const Case kCases[] = {
      {"{\"a\":1,\"\":2,}", "0*{a@1>5 @7>10 } ", "11:, "},
      {"{\"\":{\"\":1, /* c */ },\"b\":2}", "0*{@1>4 b@21>25 } 4*{@5>8 } ", "9:, "},
      {"{\"a\":1 /* c */ \"j\\u0061nk\" \"b\":2}", "0*{a@1>5 b@27>31 } ", "15:\"jank\" "},
      {"{\"a\":1 // c\n 12.5e+3 \"b\":2}", "0*{a@1>5 b@21>25 } ", "13:12.5e+3 "},
      {"{\"a\":1 /**/ /**/ true\"b\":2}", "0*{a@1>5 b@21>25 } ", "17:true "},
      {"{\"a\":1/**/t\"b\":2}", "0*{a@1>5 b@11>15 } ", "10:t "},
      {"{\"a\":1/**/-I\"b\":2}", "0*{a@1>5 b@12>16 } ", "10:-I "},
      {"{\"a\":1/**/ /x \"b\":2}", "0*{a@1>5 b@14>18 } ", "11:/x "},
      {"{\"a\":{}/**/{\"b\":[]/**/]\"c\":3}", "0*{a@1>5 b@12>16 c@23>27 } 5*{} ",
       "11:{ 22:] "},
      {"{\"\":1/**/:}", "0*{@1>4 } ", "9:: "},
      {"{\"a\":1/**/,\"b\":2/**/}", "0*{a@1>5 b@11>15 } ", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::vector<ObjectSite> objects = scanObjects(c.text);
    EXPECT_EQ(c.objects, describe(objects));
    EXPECT_EQ(c.separators, separators(objects));
  }
}

TEST(ScanObjects, StopsOnTextTheReaderRefusesWithWhatItFoundSoFar) {
  struct Case {
    std::string text;
    std::string objects;
  };
  const Case kCases[] = {
      {"", ""},
      {"{", "0*{} "},
      {"{\"a\"", "0*{} "},
      {"{\"a\" 1}", "0*{} "},
      {"{/* open", "0*{} "},
      {"{\"a\":", "0*{a@1>5 } "},
      {"{\"a\":1,", "0*{a@1>5 } "},
      {"{\"a\":\"x", "0*{a@1>5 } "},
      {"{\"a\":1]", "0*{a@1>5 } "},
      {"{\"a\":[{\"b\":1,}],\"c\":2}", "0*{a@1>5 } 6*{b@7>11 } "},
      {"[1,,2]", ""},
      {"{\"a\":1,}", "0*{a@1>5 } "},
      {"{\"a\":[1/**/2]}", "0*{a@1>5 } "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.objects, describe(scanObjects(c.text)));
  }
}

}  // namespace

}  // namespace thicket::check
