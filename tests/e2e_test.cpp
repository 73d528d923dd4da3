// End-to-end cases: each folder under tests/cases is one run of the thicket
// binary, with the folder as working directory. Files of a case:
//   game.json  the game file (any name works; args says which is passed)
//   args       the arguments, one per line (default: game.json; empty: none)
//   stdin      the bytes on standard input (default: none)
//   stdout     the exact bytes expected on standard output (default: none)
//   stderr     the exact bytes expected on standard error (default: none)
//   status     the expected exit status (default: 0)
//   about      what the case shows, for people
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

std::string readOr(const fs::path& path, const std::string& fallback) {
  std::string text;
  return readFile(path, &text) ? text : fallback;
}

std::string shellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Shows control bytes so that a difference in line ends is visible.
std::string visible(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c == '\n') {
      shown += "\\n\n";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      shown += buf;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

class CaseTest : public testing::Test {
 public:
  explicit CaseTest(fs::path dir) : dir_(std::move(dir)) {}

  void TestBody() override {
    std::string args = "game.json\n";
    readFile(dir_ / "args", &args);
    std::string command = "cd " + shellQuote(dir_.string()) +
                          " && exec timeout -k 5 120 " + shellQuote(THICKET_BINARY);
    std::istringstream lines(args);
    for (std::string arg; std::getline(lines, arg);) command += " " + shellQuote(arg);

    const fs::path out = fs::temp_directory_path() /
                         ("thicket-e2e-" + std::to_string(getpid()));
    fs::create_directories(out);
    const fs::path stdinPath = fs::exists(dir_ / "stdin") ? dir_ / "stdin" : "/dev/null";
    command += " < " + shellQuote(fs::absolute(stdinPath).string()) + " > " +
               shellQuote((out / "stdout").string()) + " 2> " +
               shellQuote((out / "stderr").string());
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "did not exit normally: " << raw;
    const int status = WEXITSTATUS(raw);

    std::string gotOut;
    std::string gotErr;
    readFile(out / "stdout", &gotOut);
    readFile(out / "stderr", &gotErr);
    fs::remove_all(out);

    EXPECT_EQ(visible(readOr(dir_ / "stdout", "")), visible(gotOut)) << "standard output";
    EXPECT_EQ(visible(readOr(dir_ / "stderr", "")), visible(gotErr)) << "standard error";
    EXPECT_EQ(std::stoi(readOr(dir_ / "status", "0")), status) << "exit status";
  }

 private:
  fs::path dir_;
};

void registerCases() {
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::directory_iterator(THICKET_CASES)) {
    if (entry.is_directory()) dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path& dir : dirs) {
    // ctest runs each case by a --gtest_filter of its name, in which a "-"
    // would start the patterns to leave out: the name has "_" instead.
    std::string name = dir.filename().string();
    std::replace(name.begin(), name.end(), '-', '_');
    testing::RegisterTest("Case", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [dir]() -> testing::Test* { return new CaseTest(dir); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  registerCases();
  return RUN_ALL_TESTS();
}
