#include "testrun/test_runner.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int run(const std::vector<std::string>& args, std::string* out, std::string* err) {
  std::vector<const char*> argv{"thicket-test"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream o;
  std::ostringstream e;
  const int status = runThicketTest(static_cast<int>(argv.size()), argv.data(), o, e);
  *out = o.str();
  *err = e.str();
  return status;
}

// A scratch folder, removed at the end of the test.
struct Scratch {
  Scratch() : dir(fs::temp_directory_path() / ("thicket-test-" + std::to_string(getpid()))) {
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  fs::path dir;
};

TEST(ThicketTest, BlessWritesExactlyWhatThicketPrintsForTheExamples) {
  // The examples' transcripts are thicket's own output: their replays test it.
  Scratch scratch;
  std::vector<std::string> args{"--bless", THICKET_SOURCE_DIR "/examples/lighthouse.json"};
  for (const char* name : {"cellar", "lighthouse"}) {
    fs::copy_file(fs::path(THICKET_SOURCE_DIR) / "examples" / (std::string(name) + ".walkthrough"),
                  scratch.dir / (std::string(name) + ".walkthrough"));
  }
  const std::string walkthrough = (scratch.dir / "lighthouse.walkthrough").string();
  args.push_back(walkthrough);
  std::string out;
  std::string err;
  EXPECT_EQ(0, run(args, &out, &err)) << err;
  const fs::path written = scratch.dir / "lighthouse.transcript";
  EXPECT_EQ("WROTE " + written.string() + "\n", out);
  EXPECT_EQ(readAll(fs::path(THICKET_SOURCE_DIR) / "examples/lighthouse.transcript"),
            readAll(written));

  // The blessed transcript then passes.
  EXPECT_EQ(0, run({THICKET_SOURCE_DIR "/examples/lighthouse.json", walkthrough}, &out, &err));
  EXPECT_EQ("PASS " + walkthrough + "\n", out);
}

TEST(ThicketTest, ExplorationWritesTheWalkthroughsItNames) {
  Scratch scratch;
  const fs::path game = scratch.dir / "loop.json";
  std::ofstream(game) << R"({"synonyms": [], "game": {"spin": "c:spin"}})";
  std::string out;
  std::string err;
  EXPECT_EQ(1, run({"--explore", "1", "--steps", "3", "--out", scratch.dir.string(),
                    game.string()},
                   &out, &err));
  const fs::path written = scratch.dir / "loop.random-runaway-1.walkthrough";
  EXPECT_NE(std::string::npos, out.find("(" + written.string() + ")")) << out;
  EXPECT_EQ("spin\n", readAll(written));
}

TEST(ThicketTest, WrongArgumentsGiveStatusTwo) {
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"--explore"},
      {"--steps", "many", "game.json"},
      {"--frobnicate", "game.json"},
  };
  for (const std::vector<std::string>& args : kCases) {
    std::string out;
    std::string err;
    EXPECT_EQ(2, run(args, &out, &err)) << (args.empty() ? "" : args[0]);
    EXPECT_EQ("", out);
    EXPECT_NE(std::string::npos, err.find("Try 'thicket-test --help'.")) << err;
  }
}

}  // namespace
