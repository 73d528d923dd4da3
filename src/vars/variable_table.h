// Variables: the game's named text values, and the substitution of %name%
// references in texts.
#ifndef VARS_VARIABLE_TABLE_H_
#define VARS_VARIABLE_TABLE_H_

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

// Variable name to value, both byte strings, in byte-wise order of names.
// Names can be looked up as std::string_view, without building a string.
using VariableTable = std::map<std::string, std::string, std::less<>>;

// Substitute word to canonical word, both lower case. Filled once while
// loading; hashed, since every input word is looked up in it.
using SynonymTable = std::unordered_map<std::string, std::string>;

// Returns the value stored under key; else the fallback when one is given (""
// is a fallback); else the key itself. Serves both tables.
std::string lookupOr(const VariableTable& table, const std::string& key,
                     const char* fallback);
std::string lookupOr(const SynonymTable& table, const std::string& key,
                     const char* fallback);

// One substitution adds at most this many bytes of values (and "[NULL]"s) to
// its text: a reference whose value would pass the limit is replaced by
// nothing, so that a game that doubles a variable cannot exhaust memory.
constexpr std::size_t kMaxSubstitutedBytes = std::size_t{64} << 10;

// Returns text with each %name% replaced by the variable's value, or "[NULL]"
// when it is unset. Percent signs pair strictly left to right; an unpaired
// last sign and what follows it are copied unchanged. Values are not rescanned.
std::string substituteVariables(const VariableTable& variables,
                                const std::string& text);

// The same substitution, appended to *out, which keeps its storage; for
// callers that substitute on every typed line.
void appendSubstituted(const VariableTable& variables, std::string_view text,
                       std::string* out);

#endif  // VARS_VARIABLE_TABLE_H_
