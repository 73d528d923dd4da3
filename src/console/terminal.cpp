#include "console/terminal.h"

#include <sys/ioctl.h>

#include <algorithm>

#include "console/console.h"

namespace thicket {

namespace {

// Narrower than this, lines would have no room for a UTF-8 character.
constexpr std::size_t kMinimumWrapWidth = 4;

}  // namespace

std::size_t wrapWidthForColumns(unsigned columns) {
  if (columns == 0 || columns > kDefaultWrapWidth) return kDefaultWrapWidth;
  return std::max<std::size_t>(columns - 1, kMinimumWrapWidth);
}

std::size_t terminalWrapWidth(int fd) {
  struct winsize size = {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return kDefaultWrapWidth;
  return wrapWidthForColumns(size.ws_col);
}

}  // namespace thicket
