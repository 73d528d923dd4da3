// Variables: the game's named text values, and the substitution of %name%
// references in texts.
#ifndef VARS_VARIABLE_TABLE_H_
#define VARS_VARIABLE_TABLE_H_

#include <map>
#include <string>

// Variable name to value, both byte strings, in byte-wise order of names.
using VariableTable = std::map<std::string, std::string>;

// Substitute word to canonical word, both lower case. Filled once while loading.
using SynonymTable = std::map<std::string, std::string>;

// Returns the value stored under key; else the fallback when one is given (""
// is a fallback); else the key itself. Serves both tables.
std::string lookupOr(const std::map<std::string, std::string>& table,
                     const std::string& key, const char* fallback);

// Returns text with each %name% replaced by the variable's value, or "[NULL]"
// when it is unset. Percent signs pair strictly left to right; an unpaired
// last sign and what follows it are copied unchanged. Values are not rescanned.
std::string substituteVariables(const VariableTable& variables,
                                const std::string& text);

#endif  // VARS_VARIABLE_TABLE_H_
