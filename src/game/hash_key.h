// The hash of game text (keys of the command tree, typed words, synonym
// substitutes) for the open-addressed tables that play searches. It is keyed
// per process by a random key from the operating system, so that the author of
// a game cannot choose keys whose slots collide; and every table keeps each of
// its keys within kMaxProbes slots of where its hash puts it, falling back to
// a sorted list when it cannot, so that a search reads a bounded number of
// slots whatever the keys and the key are. Nothing written depends on the key:
// the tables are only searched, never walked in the order of their slots.
#ifndef GAME_HASH_KEY_H_
#define GAME_HASH_KEY_H_

#include <cstdint>
#include <string_view>

namespace thicket {

// A keyed hash of key (wyhash's shape) under the process's key.
std::uint64_t hashKey(std::string_view key);

// A search of an open-addressed table reads at most this many slots: its
// builder keeps every key at most kMaxProbes - 1 slots after its home slot,
// growing the table, or giving it up for a sorted list, when it cannot.
constexpr std::uint32_t kMaxProbes = 32;

// Tables are made at most this many times larger than twice their keys, so
// that keys at most kMaxProbes - 1 slots from home fit, before the sorted list.
constexpr std::uint32_t kMaxGrowths = 2;

// For tests only: which hash hashKey computes from now on. Tables built under
// one must be searched under the same.
namespace hash_testing {
// The process's random key, as at start.
void useProcessKey();
// The keyed hash under the given key.
void useKey(std::uint64_t k0, std::uint64_t k1);
// The public hash that thicket used before (FNV-1a and a final mix),
// whose collisions anyone can craft.
void usePublicHash();
// That public hash, whatever hashKey computes.
std::uint64_t publicHash(std::string_view key);
}  // namespace hash_testing

}  // namespace thicket

#endif  // GAME_HASH_KEY_H_
