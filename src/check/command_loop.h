// Command loops: a c: directive whose line selects the very action that holds
// it runs again and again until the nesting limit stops it.
#ifndef CHECK_COMMAND_LOOP_H_
#define CHECK_COMMAND_LOOP_H_

#include <cstddef>
#include <string>

#include <json/value.h>

#include "vars/variable_table.h"

// A copy of tree in which no object reached through members keeps its
// "*status*" member: matched against the copy, a line sees the tree with no
// overlay active. Values keep their offsets in the file.
Json::Value withoutOverlays(const Json::Value& tree);

// Matches line against tree as the game does, with the given synonyms and no
// variable set, and returns true when the chosen action is, or holds in its
// arrays, the string value whose offset in the file is offset.
bool selectsActionAt(const Json::Value& tree, const SynonymTable& synonyms,
                     std::string line, std::size_t offset);

#endif  // CHECK_COMMAND_LOOP_H_
