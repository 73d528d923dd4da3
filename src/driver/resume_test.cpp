#include "driver/resume.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "driver/thicket.h"

namespace {

// A game that remembers the last word typed after "say", asks a name, and
// pauses.
constexpr char kGame[] = R"({
  "synonyms": [],
  "start": "Hello.",
  "game": {
    "say": ["s:said=%remainder%", "You say %remainder%."],
    "last": "Last said: %said%. Name: %name%.",
    "name": ["What is your name?", "s:name", "Hi %name%."],
    "wait": ["p:Press Enter.", "You waited."],
    "quit": "e:"
  },
  "end": "Bye."
})";

// A scratch folder with the game, removed at the end.
class ResumeTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/thicket-resume-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    game_ = dir_ + "/game.json";
    file_ = dir_ + "/saved.txt";
    std::ofstream(game_) << kGame;
  }
  void TearDown() override {
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  Run run(const std::string& input, const std::string& resumeFile) {
    const char* argv[] = {"thicket", "--resume", resumeFile.c_str(), game_.c_str()};
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runThicket(4, argv, in, out, err);
    return Run{status, out.str(), err.str()};
  }
  std::string saved() const {
    std::ifstream file(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  void save(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }

  std::string dir_;
  std::string game_;
  std::string file_;
};

TEST_F(ResumeTest, RecordsEveryLineReadAndReplaysItUnseen) {
  struct Case {
    const char* what;
    std::string before;  // the file before the run; "-" for no file
    std::string input;
    std::string wantOut;
    std::string wantFile;
  } cases[] = {
      {"a new file records the lines", "-", "say one\n\nname\nAnn\n",
       "Hello.\n\n-> \nYou say one .\n\n-> \nWhat is your name?\n\n-> \nHi Ann.\n\n-> \nBye.\n",
       "say one\nname\nAnn\n"},
      {"a pause is recorded as an empty line", "-", "wait\nanything\n",
       "Hello.\n\n-> \nPress Enter.\nYou waited.\n\n-> \nBye.\n", "wait\n\n"},
      {"replayed lines are unseen but the last answer", "say one\nname\nAnn\n", "last\n",
       "\nHi Ann.\n\n-> \nLast said: one . Name: Ann.\n\n-> \nBye.\n",
       "say one\nname\nAnn\nlast\n"},
      {"a last line without its feed gets one", "say two", "last\n",
       "\nYou say two .\n\n-> \nLast said: two . Name: [NULL].\n\n-> \nBye.\n", "say two\nlast\n"},
      {"CR LF lines replay as typed", "say three\r\n", "last\n",
       "\nYou say three .\n\n-> \nLast said: three . Name: [NULL].\n\n-> \nBye.\n",
       "say three\r\nlast\n"},
      {"an empty file is a new game", "", "",
       "Hello.\n\n-> \nBye.\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(file_.c_str());
    if (c.before != "-") save(c.before);
    const Run got = run(c.input, file_);
    EXPECT_EQ(0, got.status);
    EXPECT_EQ("", got.err);
    EXPECT_EQ(c.wantOut, got.out);
    EXPECT_EQ(c.wantFile, saved());
  }
}

TEST_F(ResumeTest, ABadFileIsReportedAndLeftAsItWas) {
  const std::string tooLong = "say " + std::string(1020, 'x') + "\n";
  struct Case {
    const char* what;
    std::string before;
    bool directory;
    std::string wantErr;
  } cases[] = {
      {"a line of 1024 bytes", "say one\n" + tooLong, false,
       "thicket: Error reading resume file " + file_ +
           ": line 2 is longer than 1023 bytes.\n"},
      {"a directory", "", true,
       "thicket: Error reading resume file " + file_ + ": Is a directory.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::system(("rm -rf '" + file_ + "'").c_str());
    if (c.directory) {
      mkdir(file_.c_str(), 0755);
    } else {
      save(c.before);
    }
    const Run got = run("say two\n", file_);
    EXPECT_EQ(1, got.status);
    EXPECT_EQ("", got.out);
    EXPECT_EQ(c.wantErr, got.err);
    if (!c.directory) {
      EXPECT_EQ(c.before, saved());
    }
  }
}

TEST_F(ResumeTest, AFileInAMissingFolderCannotBeWritten) {
  const std::string missing = dir_ + "/no/such/saved.txt";
  const Run got = run("say two\n", missing);
  EXPECT_EQ(1, got.status);
  EXPECT_EQ("", got.out);
  EXPECT_EQ("thicket: Error writing resume file " + missing + ": No such file or directory.\n",
            got.err);
}

TEST(Resume, AsksForTheFile) {
  const char* argv[] = {"thicket", "--resume"};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(1, runThicket(2, argv, in, out, err));
  EXPECT_EQ("thicket: --resume needs a FILE: thicket --resume FILE [GAMEFILE]\n", err.str());
}

TEST(Resume, ReplayInputGivesTheReplayedLinesThenTheRest) {
  std::istringstream rest("c\n");
  ReplayInput input("a\nb\n", rest.rdbuf());
  std::istream in(&input);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ("a", line);
  EXPECT_FALSE(input.replayTaken());
  std::getline(in, line);
  EXPECT_EQ("b", line);
  EXPECT_TRUE(input.replayTaken());
  std::getline(in, line);
  EXPECT_EQ("c", line);
  EXPECT_FALSE(std::getline(in, line));
}

}  // namespace
