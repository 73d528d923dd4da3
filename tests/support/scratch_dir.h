// Helpers shared by the tests: a scratch folder that removes itself.
#ifndef SUPPORT_SCRATCH_DIR_H_
#define SUPPORT_SCRATCH_DIR_H_

#include <filesystem>
#include <string>

namespace thicket::support {

// A fresh folder of its own under the system's temporary folder, made by the
// constructor (a test fails there if it cannot be), removed with everything
// in it by the destructor.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace thicket::support

#endif  // SUPPORT_SCRATCH_DIR_H_
