// model_memory: what the compiled game takes in memory against the parsed
// document it replaces. Loads the game file as the programs do, keeping the
// document, and prints the heap bytes that the document holds (parsed, keys
// lower-cased, as loading leaves it) and the bytes of the compiled tree's
// values, both measured in the same process.
//
//   model_memory GAME
#include <malloc.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "game/game.h"
#include "game/game_file.h"

using namespace thicket;

namespace {

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: model_memory GAME\n";
    return 2;
  }
  std::string text;
  if (!readGameText(argv[1], &text)) return 1;
  std::size_t document = 0;
  {
    const std::size_t before = heapInUse();
    Json::Value parsed;
    SynonymTable synonyms;
    std::string err;
    if (!loadGameText(text, &parsed, synonyms, &err)) {
      std::cerr << err << "\n";
      return 1;
    }
    document = heapInUse() - before;
  }
  Game game;
  std::string err;
  if (!game.load(argv[1], &err)) {
    std::cerr << err << "\n";
    return 1;
  }
  const std::size_t model = game.tree().memoryBytes();
  std::printf("document %zu bytes, model %zu bytes, ratio %.3f\n", document, model,
              static_cast<double>(model) / static_cast<double>(document));
  return 0;
}
