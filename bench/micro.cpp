// Microbenchmarks of the per-line work: tokenizing, variants, substitution,
// wrapping, matching and selection, and a whole line through
// processCommand as the number of active overlays on the visited nodes grows.
#include <sstream>
#include <streambuf>
#include <string>

#include <benchmark/benchmark.h>
#include <json/value.h>
#include <json/writer.h>

#include "actions/execute_action.h"
#include "actions/session.h"
#include "console/console.h"
#include "game/game.h"
#include "match/matcher.h"
#include "match/tokenizer.h"
#include "vars/variable_table.h"

using namespace thicket;

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const char kLine[] = "Open the Door, with the RUSTY key - quickly";

void BM_TokenizeInput(benchmark::State& state) {
  for (auto _ : state) {
    std::string line = kLine;
    benchmark::DoNotOptimize(tokenizeInput(line));
  }
}
BENCHMARK(BM_TokenizeInput);

void BM_BuildVariants(benchmark::State& state) {
  SynonymTable synonyms;
  for (int i = 0; i < 1000; ++i) synonyms["w" + std::to_string(i)] = "canon";
  synonyms["key"] = "keys";
  const std::string word = "key";
  for (auto _ : state) benchmark::DoNotOptimize(buildVariants(synonyms, word));
}
BENCHMARK(BM_BuildVariants);

void BM_SubstituteVariables(benchmark::State& state) {
  VariableTable variables{{"remainder", "rusty key "}, {"mode", "day"}, {"who", "guard"}};
  const std::string text =
      state.range(0) == 0 ? "A damp cellar. A door leads north."
                          : "You open it %remainder%while the %who% sleeps; it is %mode%.";
  for (auto _ : state) benchmark::DoNotOptimize(substituteVariables(variables, text));
}
BENCHMARK(BM_SubstituteVariables)->Arg(0)->Arg(1);

void BM_WrapText(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += "lorem ipsum ";
  for (auto _ : state) benchmark::DoNotOptimize(wrapText(text));
}
BENCHMARK(BM_WrapText)->Arg(40)->Arg(400)->Arg(4000);

// A node with `overlays` overlays, each holding a word that leads on, and
// `words` children that are command nodes of the same shape, `levels` deep.
// The leaves are texts. The overlays are active while mode holds day.
Json::Value makeTree(int levels, int words, int overlays, const char* condition = "mode=day") {
  if (levels == 0) return Json::Value("Done.");
  Json::Value node(Json::objectValue);
  node[""] = "What?";
  for (int w = 0; w < words; ++w) {
    node["w" + std::to_string(w)] = makeTree(levels - 1, words, overlays, condition);
  }
  for (int o = 0; o < overlays; ++o) {
    Json::Value overlay(Json::objectValue);
    overlay["*if*"] = condition;
    overlay["w" + std::to_string(o % words)] = "Lit.";
    node["*status*"].append(overlay);
  }
  return node;
}

// Matching alone: a line of two words on a tree with state.range(0) active
// overlays on every node, no action run.
void BM_MatchLine(benchmark::State& state) {
  const Json::Value document = makeTree(3, 8, static_cast<int>(state.range(0)));
  const CommandTree tree(document);
  const VariableTable variables{{"mode", "day"}};
  const SynonymTable synonyms{{"w5", "w3"}};
  MatchScratch scratch;
  WorkBudget budget;
  for (auto _ : state) {
    budget.startLine();
    benchmark::DoNotOptimize(matchLine(tree, synonyms, variables, "w5 w5", scratch, budget));
  }
}
BENCHMARK(BM_MatchLine)->Arg(0)->Arg(2)->Arg(8);

void BM_SelectCandidate(benchmark::State& state) {
  CandidateList list;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state.range(0)); ++i) {
    list.push_back(Candidate{i % 4, i % 3, i % 2 == 0 ? TreeValue::action(0) : TreeValue::node(0)});
  }
  for (auto _ : state) benchmark::DoNotOptimize(selectCandidate(list));
}
BENCHMARK(BM_SelectCandidate)->Arg(8)->Arg(64);

// One typed line of four words (three of them leading on) through the whole
// matcher and action, with state.range(0) overlays on every visited node,
// active when state.range(1) is 1. An inactive overlay costs its condition;
// an active one also adds a record that every later word looks up.
void BM_ProcessCommand(benchmark::State& state) {
  Json::Value document(Json::objectValue);
  document["synonyms"] = Json::Value(Json::arrayValue);
  document["game"] = makeTree(3, 8, static_cast<int>(state.range(0)),
                              state.range(1) == 1 ? "mode=day" : "mode=night");
  const Json::StreamWriterBuilder writer;
  Game game;
  std::string err;
  if (!game.loadBytes(Json::writeString(writer, document), &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  NullBuffer nullBuffer;
  std::ostream out(&nullBuffer);
  std::istringstream in;
  Session session(in, out, out, game);
  session.variables.set("mode", "day");
  for (auto _ : state) {
    session.startLine();
    processCommand(session, "W1 the w2, w3");
  }
}
BENCHMARK(BM_ProcessCommand)
    ->ArgNames({"overlays", "active"})
    ->ArgsProduct({{0, 1, 2, 4, 8, 16}, {1, 0}});

}  // namespace

BENCHMARK_MAIN();
