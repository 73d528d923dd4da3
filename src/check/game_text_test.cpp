/*
 * Tests readGameText in a scratch directory made for each test. A file with NUL, 0xFF and CR LF
 * bytes must come back exactly. An empty file and /dev/null must give empty text. A directory, a
 * missing path and an oversized file must fail with the text emptied. A FIFO filled by a forked
 * writer must be read whole in one call.
 */
#include "check/game_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "game/game_file.h"

namespace fs = std::filesystem;

namespace {

class ReadGameText : public testing::Test {
 protected:
  void SetUp() override {
    // The pid in the name keeps test processes that run at once out of each other's directories.
    dir_ = fs::temp_directory_path() / ("thicket-game-text-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(ReadGameText, ReadsWhatThicketReadsAndRefusesTheRest) {
  // The length is given because the literal holds a NUL byte, which would otherwise end the string
  // there.
  const std::string game = std::string("{\"a\":\"\0\xff\r\n\"}", 12);
  std::ofstream(dir_ / "game.json", std::ios::binary) << game;
  std::ofstream(dir_ / "empty.json");
  // A regular file one byte too long, stored sparse: refused by its size.
  {
    const int fd = open((dir_ / "long.json").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate makes the file kMaxGameFileBytes + 1 long without writing its bytes, so only the
    // size check can refuse it.
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(kMaxGameFileBytes + 1)));
    close(fd);
  }
  struct Case {
    fs::path path;
    bool read;
    std::string text;
  };
  const Case kCases[] = {
      {dir_ / "game.json", true, game},
      {dir_ / "empty.json", true, ""},
      {"/dev/null", true, ""},
      {dir_, false, ""},
      {dir_ / "missing.json", false, ""},
      {dir_ / "long.json", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    // The prior contents show that the text is replaced, and emptied on failure, not appended to.
    std::string text = "left over";
    EXPECT_EQ(c.read, readGameText(c.path, &text));
    EXPECT_EQ(c.text, text);
  }
}

TEST_F(ReadGameText, ReadsAFifoOnce) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string game = "{\"synonyms\":[]}";
  const pid_t writer = fork();
  // The child writes, closes the FIFO as the temporary stream is destroyed, and leaves with _exit
  // so it never goes on to run the rest of the tests.
  if (writer == 0) {
    std::ofstream(fifo, std::ios::binary) << game;
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  std::string text;
  // Opening the FIFO blocks until the writer opens its end; the read ends at EOF once the writer
  // closes.
  EXPECT_TRUE(readGameText(fifo, &text));
  EXPECT_EQ(game, text);
  int status = 0;
  // Reaps the writer so no child is left behind.
  waitpid(writer, &status, 0);
}

}  // namespace
