// Exploration: a game played at random from a seed, or searched state by
// state, with what each reaches: endings, runaway lines, soft-locks and the
// actions never run, each problem with a walkthrough that shows it.
#ifndef TESTRUN_EXPLORE_H_
#define TESTRUN_EXPLORE_H_

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "game/synonyms.h"

struct ExploreOptions {
  std::uint64_t runs = 0;       // random playthroughs; 0 for none
  std::uint64_t steps = 200;    // lines typed in each at most
  std::uint64_t seed = 1;       // the same seed plays the same lines
  bool all = false;             // search every reachable state
  std::uint64_t maxStates = 100000;  // states that the search keeps at most
  std::string outDir;           // where walkthroughs go; "" for the working directory
};

// A walkthrough that exploration wants written.
struct WalkthroughFile {
  std::string path;
  std::string lines;  // each line ends in a line feed
};

struct ExploreReport {
  std::string text;                    // the report, line by line
  std::vector<WalkthroughFile> files;  // named in text
  bool problems = false;               // a runaway or a soft-lock was found
};

// The lines exploration types: for commands, every path of keys through the
// command tree and its overlays ("open door") and every synonym word; for
// questions, every value that an overlay condition compares with. Sorted,
// without repeats; never an empty line.
struct Vocabulary {
  std::vector<std::string> commands;
  std::vector<std::string> answers;
};

Vocabulary gatherVocabulary(const Json::Value& document, const SynonymTable& synonyms);

// Explores document as options say. gamePath and text (the file's text)
// place findings; gamePath's name without ".json" starts the walkthroughs'
// names. The synonym table is lent to each play and given back.
ExploreReport explore(const Json::Value& document, SynonymTable& synonyms,
                      const std::string& gamePath, const std::string& text,
                      const ExploreOptions& options);

#endif  // TESTRUN_EXPLORE_H_
