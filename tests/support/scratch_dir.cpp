/*
 * Makes a uniquely named folder under the system temporary folder and deletes it recursively on
 * destruction. If creation fails, a non-fatal test failure is recorded and path_ stays empty, so
 * nothing is removed.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace thicket::support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "thicket-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so pattern then names the new folder.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    return;
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  // A test may leave a folder it cannot enter: open it up before removing.
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  // Passing error codes keeps the destructor from throwing.
  fs::remove_all(path_, ignored);
}

}  // namespace thicket::support
