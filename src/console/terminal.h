// The player's terminal as the console needs to know it: how wide it is.
#ifndef CONSOLE_TERMINAL_H_
#define CONSOLE_TERMINAL_H_

#include <cstddef>

namespace thicket {

// The wrap width for a terminal of the given columns: one less than them
// when they are fewer than 80 (at least 4), else kDefaultWrapWidth; also
// kDefaultWrapWidth for 0, an unknown width.
std::size_t wrapWidthForColumns(unsigned columns);

// The wrap width for the terminal at fd, asked of it now; kDefaultWrapWidth
// when fd is no terminal or does not tell its size.
std::size_t terminalWrapWidth(int fd);

}  // namespace thicket

#endif  // CONSOLE_TERMINAL_H_
