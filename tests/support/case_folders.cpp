/*
 * Turns each folder under a cases directory into a GoogleTest test that runs the binary in a
 * scratch copy of the folder and compares its standard output, standard error and exit status with
 * the folder's files, byte for byte through visible so that line ends and control bytes show in a
 * failure.
 */
#include "support/case_folders.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace thicket::support {

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file gives fallback, but an existing empty file gives "", so an empty
// args file means no arguments.
std::string readOr(const fs::path& path, const std::string& fallback) {
  std::string text;
  return readFile(path, &text) ? text : fallback;
}

// Shows control bytes so that a difference in line ends is visible.
std::string visible(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c == '\n') {
      // The marker keeps a real line break after it, so a failure still shows line by line.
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
  CaseTest(fs::path binary, fs::path dir) : binary_(std::move(binary)), dir_(std::move(dir)) {}

  void TestBody() override {
    std::vector<std::string> args;
    std::istringstream lines(readOr(dir_ / "args", "game.json\n"));
    // getline drops each line's newline, so a trailing newline adds no argument, while a blank
    // line within the file gives an empty argument.
    for (std::string arg; std::getline(lines, arg);) args.push_back(arg);

    // The case runs in a copy, so that it can write where it stands and
    // leaves the source tree as it was.
    ScratchDir scratch;
    const fs::path copy = scratch / dir_.filename().string();
    const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    fs::copy(dir_, copy, options);
    for (const std::string& arg : args) {
      if (arg.rfind("../", 0) != 0) continue;
      // This is the first component after "../": for "../other/game.json" that is "other", and it
      // is copied once even when several arguments name it.
      const fs::path sibling = fs::path(arg.substr(3)).begin()->string();
      if (fs::is_directory(dir_.parent_path() / sibling) && !fs::exists(scratch / sibling)) {
        fs::copy(dir_.parent_path() / sibling, scratch.path() / sibling, options);
      }
    }

    Command run;
    run.program = binary_;
    run.args = args;
    run.dir = copy;
    run.stdinFrom = Input::kFile;
    if (fs::exists(copy / "stdin")) run.inputPath = copy / "stdin";
    const Outcome ran = runProgram(run);
    ASSERT_TRUE(ran.exited) << ran.describe();

    EXPECT_EQ(visible(readOr(dir_ / "stdout", "")), visible(ran.out)) << "standard output";
    EXPECT_EQ(visible(readOr(dir_ / "stderr", "")), visible(ran.err)) << "standard error";
    // stoi skips leading blanks and stops at the first non-digit, so a status file of "3\n" reads
    // as 3.
    EXPECT_EQ(std::stoi(readOr(dir_ / "status", "0")), ran.status) << "exit status";
  }

 private:
  fs::path binary_;
  fs::path dir_;
};

}  // namespace

int runCaseFolders(int argc, char** argv, const char* binary, const char* cases) {
  testing::InitGoogleTest(&argc, argv);
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::directory_iterator(cases)) {
    if (entry.is_directory()) dirs.push_back(entry.path());
  }
  // directory_iterator's order is unspecified, so sorting makes the tests register in name order.
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path& dir : dirs) {
    // ctest runs each case by a --gtest_filter of its name, in which a "-"
    // would start the patterns to leave out: the name has "_" instead.
    std::string name = dir.filename().string();
    std::replace(name.begin(), name.end(), '-', '_');
    const fs::path program = binary;
    // The factory copies program and dir and makes a fresh CaseTest each time GoogleTest runs the
    // test.
    testing::RegisterTest("Case", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [program, dir]() -> testing::Test* {
                            return new CaseTest(program, dir);
                          });
  }
  return RUN_ALL_TESTS();
}

}  // namespace thicket::support
