// minimal_io: the floor for a piped script. Does the console work of the game
// loop and nothing else, on the same standard streams: for each line, the
// prompt (not flushed; reading flushes it, as standard input is tied to
// standard output), the line read, a line feed and a flush, then a reply of
// the given length, a line feed and a flush. At end of input it writes the
// last prompt and line feed, as the game does.
//
//   minimal_io [LENGTH [buffered]]
//
// The standard streams go through C's by default, which reads a byte at a
// time through calls into C's streams; "buffered" gives them buffers of their
// own (sync_with_stdio(false)), so that a line is found by searching one:
// the same bytes and flushes at the least cost of the standard library.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[2], "buffered") == 0) std::ios::sync_with_stdio(false);
  const std::size_t length = argc >= 2 ? std::strtoul(argv[1], nullptr, 10) : 40;
  const std::string reply(length, 'x');
  char line[1024];
  for (;;) {
    std::cout.write("\n-> ", 4);
    line[0] = '\0';
    while (line[0] == '\0') {
      std::cin.getline(line, sizeof line);
      if (std::cin.fail()) break;
    }
    std::cout.put('\n');
    std::cout.flush();
    if (std::cin.fail()) break;
    std::cout.write(reply.data(), static_cast<std::streamsize>(reply.size()));
    std::cout.put('\n');
    std::cout.flush();
  }
  return 0;
}
