// bare_parse: the floor for loading. Reads the file named by its argument the
// way the game loader does and parses it with the game's own reader, then
// exits; the document is destroyed on the way out like the game's.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "game/game_file.h"

using namespace thicket;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bare_parse FILE\n";
    return 2;
  }
  Json::Value document;
  {
    std::string text;
    {
      std::ifstream file(argv[1], std::ios::binary);
      if (!file.is_open()) return 1;
      file.seekg(0, std::ios::end);
      const std::streamoff size = file.tellg();
      if (size > 0) text.reserve(static_cast<std::size_t>(size));
      file.seekg(0, std::ios::beg);
      file.clear();
      char chunk[1 << 16];
      while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
      }
    }
    const std::unique_ptr<Json::CharReader> reader = newGameReader();
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &document, &errors)) {
      std::cerr << errors;
      return 1;
    }
  }
  return 0;
}
