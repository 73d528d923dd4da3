/*
 * Runs the whole program through runThicket with --resume on a scratch game and resume file, then
 * checks the exit status, standard output, standard error and the file's bytes afterward. Each
 * table-driven test clears the path, builds what a case needs, runs once with string streams as
 * input and output, and compares. Since no Terminal is passed there is no editor, so every line
 * comes from the input string. The last test drives ReplayInput on its own over a string stream,
 * line by line.
 */
#include "driver/resume.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "driver/thicket.h"
#include "support/files.h"
#include "support/scratch_dir.h"

namespace thicket::driver {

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
class Resume : public testing::Test {
 protected:
  // Each test gets a fresh fixture and scratch folder, so the game is written anew and the resume
  // file starts missing.
  void SetUp() override { std::ofstream(game_) << kGame; }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  // --resume must come before the game path, because options only count before GAMEFILE; argc 4
  // matches the four argv entries.
  Run run(const std::string& input, const std::string& resumeFile) {
    const char* argv[] = {"thicket", "--resume", resumeFile.c_str(), game_.c_str()};
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runThicket(4, argv, in, out, err);
    return Run{status, out.str(), err.str()};
  }
  std::string saved() const { return support::readFile(file_); }
  // Written in binary so CR LF pairs and NUL bytes reach the file exactly as given.
  void save(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }

  support::ScratchDir scratch_;
  // Members initialize in declaration order: scratch_ must exist before dir_, and dir_ before
  // game_ and file_.
  std::string dir_ = scratch_.path().string();
  std::string game_ = dir_ + "/game.json";
  std::string file_ = dir_ + "/saved.txt";
};

TEST_F(Resume, RecordsEveryLineReadAndReplaysItUnseen) {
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
      {"a last empty line is replayed too", "say one\n\n", "name\nBob\n",
       "\nYou say one .\n\n-> \nWhat is your name?\n\n-> \nHi Bob.\n\n-> \nBye.\n",
       "say one\n\nname\nBob\n"},
      {"last lines the prompt skips, CR LF and NUL", std::string("say one\r\n\r\n\0x\n", 14),
       "last\n", "\nYou say one .\n\n-> \nLast said: one . Name: [NULL].\n\n-> \nBye.\n",
       std::string("say one\r\n\r\n\0x\nlast\n", 19)},
      {"only empty lines", "\n\n", "say hi\n",
       "Hello.\n\n-> \nYou say hi .\n\n-> \nBye.\n", "\n\nsay hi\n"},
      {"a replayed pause line shows what follows it", "wait\n\n", "last\n",
       "You waited.\n\n-> \nLast said: [NULL]. Name: [NULL].\n\n-> \nBye.\n",
       "wait\n\nlast\n"},
      {"a pause after the replay is recorded", "say one\n", "wait\n\n",
       "\nYou say one .\n\n-> \nPress Enter.\nYou waited.\n\n-> \nBye.\n",
       "say one\nwait\n\n"},
      {"an answer ending in CR is recorded so that it replays with its CR", "-",
       "name\nAnn\r\r\nname\nBob\r",
       "Hello.\n\n-> \nWhat is your name?\n\n-> \nHi Ann\r.\n\n-> \nWhat is your name?\n\n-> "
       "\nHi Bob\r.\n\n-> \nBye.\n",
       "name\nAnn\r\r\nname\nBob\r\r\n"},
      {"a line ending in CR replays with its CR", "name\nAnn\r\r\n", "last\n",
       "\nHi Ann\r.\n\n-> \nLast said: [NULL]. Name: Ann\r.\n\n-> \nBye.\n",
       "name\nAnn\r\r\nlast\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left; a before of "-" then leaves no file, so open() must
    // create it.
    unlink(file_.c_str());
    if (c.before != "-") save(c.before);
    // Example: a file holding "say one\nname\nAnn\n" with input "last\n" shows only "\nHi Ann.\n"
    // from the replay, then appends "last\n".
    const Run got = run(c.input, file_);
    EXPECT_EQ(0, got.status);
    EXPECT_EQ("", got.err);
    EXPECT_EQ(c.wantOut, got.out);
    EXPECT_EQ(c.wantFile, saved());
  }
}

TEST_F(Resume, ABadFileIsRefusedAndLeftAsItWas) {
  const std::string tooLong = "say " + std::string(1020, 'x') + "\n";
  // The name holds a control byte, so the expected message checks that shownPath() escapes it as
  // \x1b.
  const std::string fifo = dir_ + "/\x1b[2Jfifo";
  // Kept outside the cases so the loop can close whatever a case opened once its run is done.
  int lockFd = -1;
  int socketFd = -1;
  struct Case {
    const char* what;
    std::string path;
    std::function<void()> make;
    std::string wantErr;
  } cases[] = {
      {"a line of 1024 bytes", file_, [&] { save("say one\n" + tooLong); },
       "thicket: Error reading resume file " + file_ + ": line 2 is longer than 1023 bytes.\n"},
      {"a directory", file_, [&] { mkdir(file_.c_str(), 0755); },
       "thicket: Error reading resume file " + file_ + ": Is a directory.\n"},
      {"a FIFO, with a control byte in its name", fifo, [&] { mkfifo(fifo.c_str(), 0644); },
       "thicket: Error reading resume file " + dir_ + "/\\x1b[2Jfifo: not a regular file.\n"},
      {"a socket", file_,
       [&] {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // Copies at most one byte less than sun_path holds; the zeroed address leaves the NUL
         // that ends the path.
         file_.copy(address.sun_path, sizeof address.sun_path - 1);
         socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_EQ(0, bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address));
       },
       "thicket: Error reading resume file " + file_ + ": not a regular file.\n"},
      {"a device", "/dev/null", [] {},
       "thicket: Error reading resume file /dev/null: not a regular file.\n"},
      {"one byte over 64 MiB, unread", file_,
       [&] {
         save("");
         // truncate grows the empty file to 64 MiB plus one byte without writing, and the size
         // alone must refuse it.
         ASSERT_EQ(0, truncate(file_.c_str(), (off_t{64} << 20) + 1));
       },
       "thicket: Error reading resume file " + file_ + ": larger than 64 MiB.\n"},
      {"64 MiB is read, up to its first line", file_,
       [&] {
         save("");
         ASSERT_EQ(0, truncate(file_.c_str(), off_t{64} << 20));
       },
       "thicket: Error reading resume file " + file_ + ": line 1 is longer than 1023 bytes.\n"},
      {"the game file itself", game_, [] {},
       "thicket: Resume file " + game_ +
           " is the game file; name a file of its own: thicket --resume FILE [GAMEFILE]\n"},
      {"a file another thicket holds", file_,
       [&] {
         save("say one\n");
         lockFd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
         // An exclusive lock on a separate descriptor stands for another thicket holding the file.
         ASSERT_EQ(0, flock(lockFd, LOCK_EX | LOCK_NB));
       },
       "thicket: Resume file " + file_ + " is in use by another thicket.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all rather than unlink, since an earlier case may have left a directory or socket
    // there.
    std::filesystem::remove_all(file_);
    std::filesystem::remove_all(fifo);
    c.make();
    struct stat status;
    // Only a regular file at file_ can be compared before and after; /dev/null, the FIFO and the
    // game file are skipped.
    const bool regular = c.path == file_ && stat(file_.c_str(), &status) == 0 &&
                         S_ISREG(status.st_mode);
    const std::string before = regular ? saved() : "";
    // Had the file been accepted, "say two\n" would be appended; an empty out shows thicket
    // stopped before the game began.
    const Run got = run("say two\n", c.path);
    EXPECT_EQ(1, got.status);
    EXPECT_EQ("", got.out);
    EXPECT_EQ(c.wantErr, got.err);
    if (regular) {
      EXPECT_EQ(before, saved());
    }
    // Each descriptor is reset to -1 so a later case neither closes it twice nor takes it for
    // open.
    for (int* fd : {&lockFd, &socketFd}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
}

TEST_F(Resume, AFileInAMissingFolderCannotBeWritten) {
  // open() creates a missing file but not missing folders, so this fails as a write error carrying
  // the errno text.
  const std::string missing = dir_ + "/no/such/saved.txt";
  const Run got = run("say two\n", missing);
  EXPECT_EQ(1, got.status);
  EXPECT_EQ("", got.out);
  EXPECT_EQ("thicket: Error writing resume file " + missing + ": No such file or directory.\n",
            got.err);
}

TEST_F(Resume, AsksForTheFile) {
  // --resume as the last argument leaves no FILE after it, so argc < gameArgument + 2 reports the
  // usage line.
  const char* argv[] = {"thicket", "--resume"};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(1, runThicket(2, argv, in, out, err));
  EXPECT_EQ("thicket: --resume needs a FILE: thicket --resume FILE [GAMEFILE]\n", err.str());
}

TEST_F(Resume, ReplayInputGivesTheReplayedLinesThenTheRest) {
  std::istringstream rest("c\n");
  ReplayInput input("a\nb\n", rest.rdbuf());
  std::istream in(&input);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ("a", line);
  // After "a" the bytes "b\n" are still in the get area, so the replay is not yet taken.
  EXPECT_FALSE(input.replayTaken());
  std::getline(in, line);
  EXPECT_EQ("b", line);
  // Reading "b\n" empties the get area, so replayTaken() is true before the rest is ever asked
  // for.
  EXPECT_TRUE(input.replayTaken());
  std::getline(in, line);
  EXPECT_EQ("c", line);
  // Once "c\n" is read from the rest it is at end of input, so getline fails.
  EXPECT_FALSE(std::getline(in, line));
}

}  // namespace

}  // namespace thicket::driver
