// The checker: reads a loaded game file the way thicket will play it and
// reports the mistakes that would otherwise show only in play.
#ifndef CHECK_CHECKER_H_
#define CHECK_CHECKER_H_

#include <string>
#include <vector>

#include <json/value.h>

#include "check/finding.h"
#include "game/synonyms.h"

// Returns the findings about one game file, ordered by their place in it.
// text is the file as read; document and synonyms are what loadGame made of
// that text. Every finding except a load error has an offset.
std::vector<Finding> checkGame(const std::string& text, const Json::Value& document,
                               const SynonymTable& synonyms);

#endif  // CHECK_CHECKER_H_
