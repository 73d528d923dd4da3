/*
 * Reads a game file whole through POSIX open, fstat and read, bounded by kMaxGameFileBytes, and on
 * any failure returns false with the text emptied and its memory released.
 */
#include "check/game_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "game/game_file.h"

namespace {

bool readAll(int fd, std::string* text) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  if (S_ISREG(info.st_mode)) {
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxGameFileBytes) return false;
    text->reserve(static_cast<std::size_t>(info.st_size));
  }
  char chunk[1 << 16];
  // When a read pushes the text past the limit, the loop ends and the read fails; EOF at exactly
  // the limit still succeeds.
  while (text->size() <= kMaxGameFileBytes) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text->append(chunk, static_cast<std::size_t>(got));
  }
  return false;
}

}  // namespace

bool readGameText(const std::string& path, std::string* text) {
  text->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool read = false;
  // A failed reserve or append becomes a false return, not an exception.
  try {
    read = readAll(fd, text);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  close(fd);
  // Swapping with an empty string frees the buffer, which clear alone would keep.
  if (!read) std::string().swap(*text);
  return read;
}
