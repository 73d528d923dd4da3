// Keys aimed at the hash: with the public hash of old, whose collisions
// anyone can craft, every table still keeps its searches bounded, and every
// search is charged to the line; and no output depends on the key.
#include "game/hash_key.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/play_game.h"
#include "actions/session.h"
#include "actions/test_session.h"
#include "game/command_tree.h"
#include "game/game.h"
#include "game/synonyms.h"
#include "match/matcher.h"
#include "support/files.h"

namespace thicket {

namespace {

// Puts the process's key back after each test.
class HashKey : public ::testing::Test {
 protected:
  void TearDown() override { hash_testing::useProcessKey(); }
};

// The key after key among keys of its size in a to z: "aaz" after "aay",
// "aba" after "aaz".
void nextKey(std::string& key) {
  for (std::size_t i = key.size(); i-- > 0;) {
    if (key[i] != 'z') {
      ++key[i];
      return;
    }
    key[i] = 'a';
  }
}

// count keys of 6 letters whose public hashes agree in their low bits
// (those of the largest table the builders try for count keys) with the
// hash of "a", and in their size: every one lands on the slot of "a".
std::vector<std::string> collidingKeys(std::size_t count) {
  std::uint64_t bits = 2;
  while (bits < 2 * (count + 1)) bits *= 2;
  const std::uint64_t mask = (bits << kMaxGrowths) - 1;
  const std::uint64_t target = hash_testing::publicHash("a") & mask;
  std::vector<std::string> keys;
  std::string key = "aaaaaa";
  while (keys.size() < count) {
    if ((hash_testing::publicHash(key) & mask) == target) keys.push_back(key);
    nextKey(key);
  }
  return keys;
}

std::string nodeGame(const std::vector<std::string>& keys, const std::string& fallback) {
  std::string text = R"({"synonyms": [], "game": {"": )" + fallback;
  for (const std::string& key : keys) text += ", \"" + key + "\": \"" + key + "!\"";
  return text + "}}";
}

TEST_F(HashKey, SpreadsKeysOfEverySizeOverTheirTable) {
  // Words alike but in one byte, of every size up to 40: under any key none
  // of the tables built from them gives up hashing.
  for (std::uint64_t key = 1; key <= 3; ++key) {
    hash_testing::useKey(key * 0x9e3779b97f4a7c15ULL, ~key);
    std::vector<std::string> keys;
    for (std::size_t size = 1; size <= 40; ++size) {
      for (int i = 0; i < 100; ++i) {
        std::string word(size, 'a');
        word[i % size] = static_cast<char>('a' + i / size % 26);
        word.back() = static_cast<char>('a' + i % 26);
        keys.push_back(word + std::to_string(i));
      }
    }
    Game game;
    std::string error;
    ASSERT_TRUE(game.loadBytes(nodeGame(keys, "\"X\""), &error)) << error;
    const CommandTree& tree = game.tree();
    const TreeNode& root = tree.node(tree.root().index());
    EXPECT_EQ(0u, root.slotCount & kSortedSlots);
    for (const std::string& word : keys) ASSERT_NE(nullptr, tree.find(root, word, hashKey(word)));
  }
}

TEST_F(HashKey, TheKeyedHashIsNotThePublicOneAndDependsOnTheKey) {
  hash_testing::useKey(1, 2);
  const std::uint64_t one = hashKey("look");
  EXPECT_EQ(one, hashKey("look"));
  hash_testing::useKey(3, 4);
  EXPECT_NE(one, hashKey("look"));
  EXPECT_NE(hash_testing::publicHash("look"), hashKey("look"));
  hash_testing::usePublicHash();
  EXPECT_EQ(hash_testing::publicHash("look"), hashKey("look"));
}

TEST_F(HashKey, ANodeOfCollidingKeysIsSearchedInBoundedStepsAndFindsEveryKey) {
  hash_testing::usePublicHash();
  const std::vector<std::string> keys = collidingKeys(400);
  Game game;
  std::string error;
  ASSERT_TRUE(game.loadBytes(nodeGame(keys, "\"X\""), &error)) << error;
  const CommandTree& tree = game.tree();
  const TreeNode& root = tree.node(tree.root().index());
  EXPECT_NE(0u, root.slotCount & kSortedSlots) << "colliding keys give up the hash table";
  for (const std::string& key : keys) {
    const NodeMember* member = tree.find(root, key, hashKey(key));
    ASSERT_NE(nullptr, member) << key;
    EXPECT_EQ(key, tree.keyOf(*member));
  }
  for (const char* missing : {"a", "aaaaaa", "zzzzzz"}) {
    EXPECT_EQ(nullptr, tree.find(root, missing, hashKey(missing))) << missing;
  }
}

TEST_F(HashKey, ATableKeepsEveryKeyWithinTheProbesOfASearch) {
  // Keys that collide only in a smaller table than their own: the builder
  // grows it rather than giving up searching by hash.
  hash_testing::usePublicHash();
  std::vector<std::string> keys;
  const std::uint64_t target = hash_testing::publicHash("a") & 63;
  for (std::string key = "aaaa"; keys.size() < 300;) {
    if ((hash_testing::publicHash(key) & 63) == target) keys.push_back(key);
    nextKey(key);
  }
  Game game;
  std::string error;
  ASSERT_TRUE(game.loadBytes(nodeGame(keys, "\"X\""), &error)) << error;
  const CommandTree& tree = game.tree();
  const TreeNode& root = tree.node(tree.root().index());
  for (const std::string& key : keys) ASSERT_NE(nullptr, tree.find(root, key, hashKey(key)));
  EXPECT_EQ(nullptr, tree.find(root, "a", hashKey("a")));
}

TEST_F(HashKey, SynonymsOfCollidingSubstitutesAreAllFound) {
  hash_testing::usePublicHash();
  const std::vector<std::string> keys = collidingKeys(400);
  SynonymTable table;
  for (const std::string& key : keys) table[key] = "look";
  table[keys[7]] = "later";
  const SynonymTable copy(table);
  for (const SynonymTable* t : {static_cast<const SynonymTable*>(&table), &copy}) {
    ASSERT_EQ(keys.size(), t->size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string* word = t->wordOf(keys[i], hashKey(keys[i]));
      ASSERT_NE(nullptr, word) << keys[i];
      EXPECT_EQ(i == 7 ? "later" : "look", *word);
    }
    EXPECT_EQ(nullptr, t->wordOf("a", hashKey("a")));
    // Walked in the order the substitutes came, whatever the hash.
    std::size_t i = 0;
    for (const auto& [substitute, word] : *t) EXPECT_EQ(keys[i++], substitute);
  }
  EXPECT_EQ(table, copy);
}

// Every search of a line is charged: a line of words that are nowhere costs
// a unit a search of the node and of the synonyms, beside its records.
TEST_F(HashKey, EverySearchOfALineIsChargedFoundOrNot) {
  hash_testing::usePublicHash();
  const std::vector<std::string> keys = collidingKeys(400);
  Game game;
  std::string error;
  ASSERT_TRUE(game.loadBytes(nodeGame(keys, "\"X\""), &error)) << error;
  VariableTable variables;
  MatchScratch scratch;
  WorkBudget budget;
  std::string line;
  const int words = 200;
  for (int i = 0; i < words; ++i) line += "a ";
  const MatchResult result =
      matchLine(game.tree(), game.synonyms(), variables, line, scratch, budget);
  // Per word: the root searched (1), the synonyms searched (1), the root's
  // record carried (1); then the default pass.
  EXPECT_GE(result.cost, 3u * words);
}

// The output of a game file: what thicket prints for input.
std::string play(const std::string& text, const std::string& input) {
  TestSession t;
  t.load(text);
  t.type(input);
  playGame(t.session);
  return t.output();
}

using support::readFile;

TEST_F(HashKey, OutputIsTheSameWhateverTheKey) {
  struct Played {
    std::string game;
    std::string input;
  };
  std::vector<Played> games;
  for (const char* name : {"lighthouse", "cellar"}) {
    const std::string base = std::string(THICKET_SOURCE_DIR) + "/examples/" + name;
    games.push_back(Played{readFile(base + ".json"), readFile(base + ".walkthrough")});
  }
  // Keys and substitutes in numbers, and the same synonym given twice.
  std::string big = R"({"synonyms": [{"word": "look", "subs": ["l", "see", "view"]},
      {"word": "take", "subs": ["see", "grab", "get"]}], "start": "Hi.", "game": {"": "Eh?",
      "look": "You look.", "take": {"": "Take what?")";
  for (int i = 0; i < 300; ++i) {
    big += ", \"k" + std::to_string(i) + "\": \"K" + std::to_string(i) + ".\"";
  }
  big += "}";
  for (int i = 0; i < 300; ++i) {
    big += ", \"w" + std::to_string(i) + "\": \"W" + std::to_string(i) + ".\"";
  }
  big += "}}";
  games.push_back(Played{big, "l\nsee\ntake k7\nget k299\nw12\nw300\ngrab\nview w1\n"});

  for (const Played& g : games) {
    ASSERT_FALSE(g.game.empty());
    std::vector<std::string> outputs;
    for (int setting = 0; setting < 4; ++setting) {
      if (setting == 3) {
        hash_testing::usePublicHash();
      } else {
        hash_testing::useKey(0x1234u * setting, 0x9876u + setting);
      }
      outputs.push_back(play(g.game, g.input));
    }
    for (std::size_t i = 1; i < outputs.size(); ++i) {
      EXPECT_EQ(outputs[0], outputs[i]);
    }
  }
}

}  // namespace

}  // namespace thicket
