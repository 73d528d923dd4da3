// Helpers shared by the tests: whole files read and written as bytes.
#ifndef SUPPORT_FILES_H_
#define SUPPORT_FILES_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace thicket::support {

// Reads the whole file at path into *text; false, with *text untouched, when
// it cannot be opened.
bool readFile(const std::filesystem::path& path, std::string* text);

// The whole file at path, or "" when it cannot be opened.
std::string readFile(const std::filesystem::path& path);

// Writes text as the whole file at path; the calling test fails if it cannot.
void writeFile(const std::filesystem::path& path, std::string_view text);

}  // namespace thicket::support

#endif  // SUPPORT_FILES_H_
