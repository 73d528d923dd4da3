/*
 * Tests the game-file readers and parser on real files in a scratch folder: what parseGameText
 * accepts and rejects, its nesting limit, and size limits checked with sparse files. They also
 * check the error each reader gives, that readGameText reads a FIFO once, and that readRegularFile
 * refuses anything that could wait or never end.
 */
#include "game/game_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "game/synonyms.h"
#include "game/test_json.h"
#include "support/scratch_dir.h"

namespace thicket {

namespace fs = std::filesystem;

namespace {

// Each test has a scratch folder for the files it reads.
class GameFile : public testing::Test {
 protected:
  support::ScratchDir dir_;
};

TEST_F(GameFile, ParseAcceptsCommentsExtraTextAndRepeatedKeys) {
  // The later repeated key wins, while comments and the text after the first value are dropped, so
  // the compacted document holds only a:2.
  EXPECT_EQ("{\"a\":2}", compact(parse("// c\n{\"a\": /* c */ 1, \"a\": 2}\r\n trailing junk")));
}

TEST_F(GameFile, ParseRejectsWhatTheReaderMustNotAccept) {
  // Only the empty text's full report is fixed; the other cases need only start with the syntax
  // prefix.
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

TEST_F(GameFile, NestingPastTheReaderLimitIsASyntaxError) {
  const auto nested = [](int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  Json::Value document;
  std::string err;
  // At 1000 levels the text parses; at 1001 the reader throws, and its exception text becomes the
  // report after the prefix.
  EXPECT_TRUE(parseGameText(nested(1000), &document, &err));
  EXPECT_FALSE(parseGameText(nested(1001), &document, &err));
  EXPECT_EQ("Syntax error:\nExceeded stackLimit in readValue().", err);
}

TEST_F(GameFile, LoadReadsRegularFilesUpToTheLimitOnly) {
  const support::ScratchDir dir;
  std::ofstream(dir / "game.json") << "{\"start\": \"Hi.\"}";
  // Sparse files of NUL bytes: one at the limit is read and fails to parse,
  // one byte longer is not read at all.
  std::ofstream(dir / "at-limit.json").close();
  fs::resize_file(dir / "at-limit.json", kMaxGameFileBytes);
  std::ofstream(dir / "past-limit.json").close();
  fs::resize_file(dir / "past-limit.json", kMaxGameFileBytes + 1);
  // The folder and the missing path fail to open or read, so they give the opening error, as the
  // file past the limit does.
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
    // Only the message's beginning is compared, since a syntax error goes on with the reader's
    // report; an empty expectation matches any message.
    EXPECT_EQ(c.err, err.substr(0, std::strlen(c.err)));
  }
}

TEST_F(GameFile, LoadingMessagesAreDistinctAndNamePlainFaults) {
  const std::set<std::string> messages(kLoadingMessages,
                                       kLoadingMessages + kLoadingMessageCount);
  // A set drops duplicates, so a size equal to the count means no two messages share a text.
  EXPECT_EQ(kLoadingMessageCount, messages.size());
  for (const char* message : {kErrorOpening, kNotAnObject, kSynonymsNotArray,
                              kInvalidSynonymEntry, kInvalidSynonym}) {
    EXPECT_EQ(1u, messages.count(message)) << message;
  }
  // The syntax prefix only begins a message, so it is not one of them.
  EXPECT_EQ(0u, messages.count(kSyntaxErrorPrefix));
}

TEST_F(GameFile, ReadsWhatThicketReadsAndRefusesTheRest) {
  // The length 12 keeps the embedded NUL; with the 0xff byte and the CR LF, it checks that the
  // text comes back byte for byte.
  const std::string game = std::string("{\"a\":\"\0\xff\r\n\"}", 12);
  std::ofstream(dir_ / "game.json", std::ios::binary) << game;
  std::ofstream(dir_ / "empty.json");
  // A regular file one byte too long, stored sparse: refused by its size.
  {
    const int fd = open((dir_ / "long.json").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(kMaxGameFileBytes + 1)));
    close(fd);
  }
  struct Case {
    fs::path path;
    bool read;
    std::string text;
  };
  // /dev/null is not a regular file, yet it reads as empty, since readGameText takes anything that
  // opens.
  const Case kCases[] = {
      {dir_ / "game.json", true, game},
      {dir_ / "empty.json", true, ""},
      {"/dev/null", true, ""},
      {dir_.path(), false, ""},
      {dir_ / "missing.json", false, ""},
      {dir_ / "long.json", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    // Starting from leftover text checks that every call, failing ones too, replaces what *text
    // held.
    std::string text = "left over";
    EXPECT_EQ(c.read, readGameText(c.path, &text));
    EXPECT_EQ(c.text, text);
  }
}

TEST_F(GameFile, WholeFileSaysWhyItRefuses) {
  std::ofstream(dir_ / "ten.txt", std::ios::binary) << "0123456789";
  struct Case {
    fs::path path;
    std::size_t maxBytes;
    int error;  // 0: read
  };
  // /dev/zero never ends, so it is refused once more than 100000 bytes arrive, with EFBIG, as a
  // file too long is.
  const Case kCases[] = {
      {dir_ / "ten.txt", 10, 0},
      {dir_ / "ten.txt", 9, EFBIG},
      {"/dev/zero", 100000, EFBIG},
      {dir_.path(), 10, EISDIR},
      {dir_ / "missing.txt", 10, ENOENT},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path.string() + " " + std::to_string(c.maxBytes));
    std::string text = "left over";
    // error starts at -1, so an expected 0 shows a successful read resets it.
    int error = -1;
    EXPECT_EQ(c.error == 0, readWholeFile(c.path, c.maxBytes, &text, &error));
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.error == 0 ? "0123456789" : "", text);
  }
}

TEST_F(GameFile, RegularFileRefusesWhatWouldWaitOrNeverEnd) {
  std::ofstream(dir_ / "ten.txt", std::ios::binary) << "0123456789";
  // open follows the link, so it reads as the regular file it names.
  fs::create_symlink("ten.txt", dir_ / "link.txt");
  ASSERT_EQ(0, mkfifo((dir_ / "fifo").c_str(), 0600));
  struct Case {
    fs::path path;
    int error;  // 0: read
  };
  const Case kCases[] = {
      {dir_ / "ten.txt", 0},
      {dir_ / "link.txt", 0},
      {dir_ / "fifo", kNotRegularFile},  // no writer: opening it to read would wait
      {"/dev/zero", kNotRegularFile},    // never ends
      {dir_.path(), kNotRegularFile},
      {dir_ / "missing.txt", ENOENT},
  };
  alarm(10);  // a wait fails the test instead of hanging it
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path.string());
    std::string text = "left over";
    int error = 1;
    EXPECT_EQ(c.error == 0, readRegularFile(c.path, 100, &text, &error));
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.error == 0 ? "0123456789" : "", text);
  }
  alarm(0);
}

TEST_F(GameFile, ReadsAFifoOnce) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string game = "{\"synonyms\":[]}";
  // The child writes the game and exits; opening a FIFO for writing waits until the parent opens
  // it for reading.
  const pid_t writer = fork();
  if (writer == 0) {
    std::ofstream(fifo, std::ios::binary) << game;
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  std::string text;
  EXPECT_TRUE(readGameText(fifo, &text));
  EXPECT_EQ(game, text);
  int status = 0;
  // Waiting on the writer reaps the finished child.
  waitpid(writer, &status, 0);
}

}  // namespace

}  // namespace thicket
