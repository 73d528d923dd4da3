// minimal_io: the floor for a piped script. Does the console work of the game
// loop and nothing else, on the same standard streams: for each line, the
// prompt (not flushed; reading flushes it, as standard input is tied to
// standard output), the line read, a line feed and a flush, then a reply of
// the given length, a line feed and a flush. At end of input it writes the
// last prompt and line feed, as the game does.
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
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
