/*
 * Reads and writes whole files as raw bytes, with binary streams so that no line-end translation
 * happens.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace thicket::support {

bool readFile(const std::filesystem::path& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

std::string readFile(const std::filesystem::path& path) {
  std::string text;
  readFile(path, &text);
  return text;
}

void writeFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  // Closing first flushes the buffer, so a failed final write also shows in good().
  EXPECT_TRUE(file.good()) << "cannot write " << path;
}

}  // namespace thicket::support
