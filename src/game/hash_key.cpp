#include "game/hash_key.h"

#include <chrono>
#include <cstring>
#include <random>

namespace thicket {

namespace {

struct HashSetting {
  std::uint64_t k0;
  std::uint64_t k1;
  bool publicHash;
};

// 128 bits from the operating system (getrandom on Linux, the browser's
// crypto in the web player); should that fail, the clock and an address,
// which an author cannot know ahead either.
HashSetting processSetting() {
  HashSetting setting{0, 0, false};
  try {
    std::random_device device;
    for (int i = 0; i < 2; ++i) {
      setting.k0 = setting.k0 << 32 | device();
      setting.k1 = setting.k1 << 32 | device();
    }
  } catch (...) {
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    setting.k0 = now * 0x9e3779b97f4a7c15ULL;
    setting.k1 = reinterpret_cast<std::uintptr_t>(&setting) * 0xff51afd7ed558ccdULL ^ now;
  }
  return setting;
}

const HashSetting& processKey() {
  static const HashSetting setting = processSetting();
  return setting;
}

HashSetting& setting() {
  static HashSetting current = processKey();
  return current;
}

std::uint64_t load32(const unsigned char* in) {
  std::uint32_t word;
  std::memcpy(&word, in, 4);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) word = __builtin_bswap32(word);
  return word;
}

std::uint64_t load64(const unsigned char* in) {
  std::uint64_t word;
  std::memcpy(&word, in, 8);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) word = __builtin_bswap64(word);
  return word;
}

// The 128-bit product of a and b as its low and high words.
void multiply(std::uint64_t a, std::uint64_t b, std::uint64_t* low, std::uint64_t* high) {
#ifdef __SIZEOF_INT128__
  __extension__ typedef unsigned __int128 Wide;
  const Wide product = static_cast<Wide>(a) * b;
  *low = static_cast<std::uint64_t>(product);
  *high = static_cast<std::uint64_t>(product >> 64);
#else
  const std::uint64_t aLow = a & 0xffffffffu;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xffffffffu;
  const std::uint64_t bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xffffffffu) + (lowHigh & 0xffffffffu);
  *low = (middle << 32) | (lowLow & 0xffffffffu);
  *high = aHigh * bHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32);
#endif
}

// The 128-bit product of a and b, its halves folded together.
std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
  std::uint64_t low;
  std::uint64_t high;
  multiply(a, b, &low, &high);
  return low ^ high;
}

// A keyed hash of the shape of wyhash: the bytes, in two words for a key of
// at most 16 bytes (most words are shorter than 8), each masked by a secret
// word and multiplied into 128 bits, folded, then once more with the size.
// Without k0 and k1 no author can tell which keys share a slot.
std::uint64_t keyedHash(std::uint64_t k0, std::uint64_t k1, const unsigned char* in,
                        std::size_t size) {
  std::uint64_t seed = k0;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (size <= 16) {
    if (size >= 4) {
      const std::size_t step = (size >> 3) << 2;
      a = load32(in) << 32 | load32(in + step);
      b = load32(in + size - 4) << 32 | load32(in + size - 4 - step);
    } else if (size > 0) {
      a = std::uint64_t{in[0]} << 16 | std::uint64_t{in[size >> 1]} << 8 | in[size - 1];
    }
  } else {
    std::size_t left = size;
    for (; left > 16; left -= 16, in += 16) seed = fold(load64(in) ^ k1, load64(in + 8) ^ seed);
    a = load64(in + left - 16);
    b = load64(in + left - 8);
  }
  multiply(a ^ k1, b ^ seed, &a, &b);
  return fold(a ^ k0 ^ size, b ^ k1);
}

}  // namespace

std::uint64_t hashKey(std::string_view key) {
  const HashSetting& s = setting();
  if (__builtin_expect(s.publicHash, 0)) return hash_testing::publicHash(key);
  return keyedHash(s.k0, s.k1, reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

namespace hash_testing {

void useProcessKey() { setting() = processKey(); }

void useKey(std::uint64_t k0, std::uint64_t k1) { setting() = HashSetting{k0, k1, false}; }

void usePublicHash() { setting().publicHash = true; }

std::uint64_t publicHash(std::string_view key) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash ^ (hash >> 29);
}

}  // namespace hash_testing

}  // namespace thicket
