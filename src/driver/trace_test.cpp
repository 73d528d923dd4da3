/*
 * Checks the --trace option end to end through runThicket. Each run writes a JSON game to a
 * scratch directory, feeds typed lines as standard input, and compares the exit status, the
 * output, the errors and the trace file. The trace file should name the game file, line and column
 * of each item that ran, under a header for each line typed at the prompt.
 */
#include "driver/trace.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/thicket.h"
#include "support/files.h"
#include "support/scratch_dir.h"

namespace thicket::driver {

namespace {

// A game whose lines run arrays, c: lines, a question and a node's "...".
constexpr char kGame[] = R"({
  "synonyms": [],
  "start": ["Hello.", "s:room=hall"],
  "game": {
    "look": "A hall.",
    "name": ["Name?", "s:name", "Hi %name%."],
    "again": "c:look",
    "open": {"door": "Opened."},
    "quit": "e:Bye."
  },
  "end": "The end."
})";

class TraceTest : public testing::Test {
 protected:
  void SetUp() override { support::writeFile(game_, kGame); }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  // The argv entries point into args, which outlives the runThicket call; "thicket" stands as
  // argv[0].
  Run run(std::vector<std::string> args, const std::string& input) {
    std::vector<const char*> argv{"thicket"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runThicket(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return Run{status, out.str(), err.str()};
  }

  support::ScratchDir scratch_;
  std::string game_ = (scratch_.path() / "game.json").string();
  std::string trace_ = (scratch_.path() / "game.trace").string();
};

TEST_F(TraceTest, TellsWhereEachItemStandsAndWhatItPrinted) {
  const std::string input = "look\nname\nAda\nagain\nopen\nquit\n";
  // The same input is played without and with a trace, so that the trace can be shown to leave
  // play's output unchanged.
  const Run plain = run({game_}, input);
  const Run traced = run({"--trace", trace_, game_}, input);
  EXPECT_EQ(0, traced.status) << traced.err;
  EXPECT_EQ(plain.out, traced.out);
  EXPECT_EQ("", traced.err);
  const std::string at = game_ + ":";
  EXPECT_EQ("# start\n" +
                at + "3:13: Hello.\\n\n" + at + "3:23: \n"
                "# line 1: look\n" +
                at + "5:13: A hall.\\n\n"
                "# line 2: name\n" +
                at + "6:14: Name?\\n\n" + at + "6:23: \\n-> \\n\n" + at + "6:33: Hi Ada.\\n\n"
                "# line 3: again\n" +
                at + "7:14: \n" + at + "5:13: A hall.\\n\n"
                "# line 4: open\n"
                "# line 5: quit\n" +
                at + "9:13: Bye.\\n\n"
                "# end\n" +
                at + "11:10: The end.\\n\n",
            support::readFile(trace_));
}

TEST_F(TraceTest, GoesWithResumeAndRefusesTheGameFile) {
  // The file given to --resume does not exist here, and the run still succeeds and traces.
  const Run resumed =
      run({"--trace", trace_, "--resume", (scratch_.path() / "saved").string(), game_}, "look\n");
  EXPECT_EQ(0, resumed.status) << resumed.err;
  EXPECT_NE(std::string::npos, support::readFile(trace_).find("# line 1: look\n"));

  // Naming the game file as the trace is refused before play starts, and the game file keeps its
  // bytes.
  const Run refused = run({"--trace", game_, game_}, "look\n");
  EXPECT_EQ(1, refused.status);
  EXPECT_EQ("", refused.out);
  EXPECT_EQ("thicket: cannot write the trace " + game_ + ": it is the game file\n", refused.err);
  EXPECT_EQ(kGame, support::readFile(game_));

  const Run missing = run({"--trace"}, "");
  EXPECT_EQ(1, missing.status);
  EXPECT_EQ("thicket: --trace needs a FILE: thicket --trace TRACE [GAMEFILE]\n", missing.err);
}

}  // namespace

}  // namespace thicket::driver
