// flood_gen: writes the games of the hash-flooding issue into a directory.
// Keys are crafted against thicket's public hash before keyed hashing
// (FNV-1a and a final mix, hashKey on main, kept as hash_testing::publicHash)
// so that their slots in a table of 2^18 slots, the table of a node of
// 100,000 keys and of a synonym list of 100,000 substitutes, all fall in the
// 64 slots from the slot of "a"; the words of the typed line are "a".
//
//   flood_gen DIR [KEYS]
//
// Writes (deterministic: the same bytes on every machine):
//   crafted.json         a top node of KEYS crafted keys and the default "X"
//   random.json          the same with KEYS random keys of the same length
//   crafted-loop.json    crafted.json with the default ["X", "c:a a ... a"]
//   random-loop.json     random.json with that default
//   synonyms-crafted.json  a small game whose one synonym has KEYS crafted substitutes
//   synonyms-random.json   the same with random substitutes
//   line511.txt          one line of 511 words "a"
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/hash_key.h"

namespace {

constexpr std::uint64_t kSlotMask = (1u << 18) - 1;  // a table of 2^18 slots
constexpr std::uint64_t kWindow = 64;
constexpr int kLineWords = 511;

std::uint64_t slotOf(const std::string& key) {
  return thicket::hash_testing::publicHash(key) & kSlotMask;
}

// Keys of 7 letters whose slots fall in [first, first + kWindow).
std::vector<std::string> craftedKeys(std::size_t count, std::uint64_t first) {
  std::vector<std::string> keys;
  std::string key = "aaaaaaa";
  while (keys.size() < count) {
    if (((slotOf(key) - first) & kSlotMask) < kWindow) keys.push_back(key);
    for (std::size_t i = key.size(); i-- > 0;) {
      if (key[i] != 'z') {
        ++key[i];
        break;
      }
      key[i] = 'a';
    }
  }
  return keys;
}

std::vector<std::string> randomKeys(std::size_t count) {
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  while (keys.size() < count) {
    std::string key;
    for (int i = 0; i < 7; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      key += static_cast<char>('a' + (state >> 33) % 26);
    }
    if (seen.insert(key).second) keys.push_back(key);
  }
  return keys;
}

std::string loopLine() {
  std::string line = "c:";
  for (int i = 0; i < kLineWords; ++i) line += i == 0 ? "a" : " a";
  return line;
}

void writeNode(const std::string& path, const std::vector<std::string>& keys,
               const std::string& fallback) {
  std::ofstream out(path, std::ios::binary);
  out << "{\"game\": {\"\": " << fallback;
  for (const std::string& key : keys) out << ",\n\"" << key << "\": \"ok\"";
  out << "},\n\"synonyms\": []}\n";
}

void writeSynonyms(const std::string& path, const std::vector<std::string>& subs) {
  std::ofstream out(path, std::ios::binary);
  out << "{\"game\": {\"\": \"X\", \"look\": \"You look.\"},\n\"synonyms\": [{\"word\": "
         "\"look\", \"subs\": [";
  for (std::size_t i = 0; i < subs.size(); ++i) {
    out << (i == 0 ? "\n\"" : ",\n\"") << subs[i] << '"';
  }
  out << "]}]}\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: flood_gen DIR [KEYS]\n";
    return 2;
  }
  const std::string dir = argv[1];
  const std::size_t count = argc >= 3 ? std::strtoul(argv[2], nullptr, 10) : 100000;
  const std::vector<std::string> crafted = craftedKeys(count, slotOf("a"));
  const std::vector<std::string> random = randomKeys(count);
  const std::string loop = "[\"X\", \"" + loopLine() + "\"]";
  writeNode(dir + "/crafted.json", crafted, "\"X\"");
  writeNode(dir + "/random.json", random, "\"X\"");
  writeNode(dir + "/crafted-loop.json", crafted, loop);
  writeNode(dir + "/random-loop.json", random, loop);
  writeSynonyms(dir + "/synonyms-crafted.json", crafted);
  writeSynonyms(dir + "/synonyms-random.json", random);
  std::ofstream line(dir + "/line511.txt", std::ios::binary);
  line << loopLine().substr(2) << "\n";
  return 0;
}
