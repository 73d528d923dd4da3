// The checker: reads a loaded game file the way thicket will play it and
// reports the mistakes that would otherwise show only in play.
#ifndef CHECK_CHECKER_H_
#define CHECK_CHECKER_H_

#include <cstddef>
#include <string>
#include <vector>

#include <json/value.h>

#include "check/finding.h"
#include "game/synonyms.h"

// Findings written for each code of one file. Past it, one finding with the
// code, at the place of the first one left out, tells how many were left out.
constexpr std::size_t kMaxFindingsPerCode = 100;

// Returns the findings about one game file, ordered by their place in it, at
// most kMaxFindingsPerCode of each code and the count of the rest. text is
// the file as read; document and synonyms are what loadGameText made of that
// text. Every finding except a load error has an offset.
std::vector<Finding> checkGame(const std::string& text, const Json::Value& document,
                               const SynonymTable& synonyms);

#endif  // CHECK_CHECKER_H_
