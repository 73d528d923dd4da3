/*
 * Feeds byte strings to MessageReader through a read callback that hands out at most chunk bytes
 * per call, as a pipe might. readAll collects each result until the input ends or a header is bad.
 * Each table case is run with pieces of 1, 7 and 1 MiB bytes, so buffer boundaries fall inside
 * header lines, inside bodies, or nowhere. Separate tests cover skipping an oversized body and
 * reading the message after it, and the header frameMessage writes.
 */
#include "lsp/framing.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace thicket::lsp {

namespace {

using Result = MessageReader::Result;

// Reads input in pieces of at most chunk bytes, as a pipe may give it.
std::vector<std::pair<Result, std::string>> readAll(const std::string& input, std::size_t chunk) {
  std::size_t at = 0;
  MessageReader reader([&](char* buffer, std::size_t size) {
    // Bounded by the reader's space, the chunk size and the input left. It returns 0 once the
    // input is used up, which fill reads as the end.
    const std::size_t take = std::min({size, chunk, input.size() - at});
    std::copy_n(input.data() + at, take, buffer);
    at += take;
    return take;
  });
  std::vector<std::pair<Result, std::string>> results;
  for (;;) {
    std::string body;
    const Result result = reader.next(&body);
    results.emplace_back(result, body);
    // kBadHeader ends the run because the reader cannot find the next message after it.
    if (result == Result::kEnd || result == Result::kBadHeader) return results;
  }
}

struct Case {
  const char* name;
  std::string input;
  std::vector<std::pair<Result, std::string>> expected;
};

// One past the limit, so next takes its skipping path.
const std::string kHuge = std::to_string(kMaxMessageBytes + 1);

// TooLargeIsSkipped promises kMaxMessageBytes + 1 body bytes but sends none, so the skip meets the
// end and only kEnd is reported. CutInTheBody likewise reports kEnd with the partial body cleared.
const Case kCases[] = {
    {"TwoMessages",
     "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]",
     {{Result::kMessage, "{}"}, {Result::kMessage, "[1]"}, {Result::kEnd, ""}}},
    {"TypeAndCaseOfNames",
     "content-length:  4 \r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\nnull",
     {{Result::kMessage, "null"}, {Result::kEnd, ""}}},
    {"BareLineFeeds", "Content-Length: 1\n\n1", {{Result::kMessage, "1"}, {Result::kEnd, ""}}},
    {"NoLength", "Content-Type: x\r\n\r\n{}", {{Result::kBadHeader, ""}}},
    {"LengthNotANumber", "Content-Length: 1e3\r\n\r\n{}", {{Result::kBadHeader, ""}}},
    {"NegativeLength", "Content-Length: -2\r\n\r\n{}", {{Result::kBadHeader, ""}}},
    {"LengthTwice", "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", {{Result::kBadHeader, ""}}},
    {"NoColon", "Content-Length 2\r\n\r\n{}", {{Result::kBadHeader, ""}}},
    {"LongHeaderLine", "X: " + std::string(2000, 'x') + "\r\n\r\n", {{Result::kBadHeader, ""}}},
    {"TooLargeIsSkipped", "Content-Length: " + kHuge + "\r\n\r\n", {{Result::kEnd, ""}}},
    {"CutInTheBody", "Content-Length: 10\r\n\r\n{}", {{Result::kEnd, ""}}},
    {"Empty", "", {{Result::kEnd, ""}}},
};

// Names a case by its name in gtest failure output instead of printing its bytes.
void PrintTo(const Case& input, std::ostream* out) { *out << input.name; }

class FramingTest : public testing::TestWithParam<Case> {};

TEST_P(FramingTest, ReadsInAnyPieces) {
  // Pieces of 1 byte split every header line, while 1 << 20 delivers each input in a single read.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    EXPECT_EQ(readAll(GetParam().input, chunk), GetParam().expected) << "in pieces of " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FramingTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(FramingTest, SkipsALongBodyAndGoesOn) {
  // One byte over the limit; the message after it must still come back whole, which shows the skip
  // took exactly the promised length.
  const std::string body(kMaxMessageBytes + 1, ' ');
  const std::string input = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
                            "Content-Length: 2\r\n\r\n{}";
  const std::vector<std::pair<Result, std::string>> expected{
      {Result::kTooLarge, ""}, {Result::kMessage, "{}"}, {Result::kEnd, ""}};
  EXPECT_EQ(readAll(input, std::size_t{1} << 16), expected);
}

TEST(FramingTest, FramesABody) { EXPECT_EQ(frameMessage("{}"), "Content-Length: 2\r\n\r\n{}"); }

}  // namespace

}  // namespace thicket::lsp
