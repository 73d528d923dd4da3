#include "match/matcher.h"

#include <algorithm>

namespace thicket {

namespace {

class Matcher {
 public:
  Matcher(const CommandTree& tree, const VariableTable& variables, MatchScratch& scratch,
          WorkBudget& budget, Overlays overlays)
      : tree_(tree), variables_(variables), scratch_(scratch), budget_(budget),
        overlays_(overlays) {}

  // Appends the active overlays of a node (an overlay's own active overlays
  // ahead of it), then the value itself, all with the given depth and position.
  // Records are appended only while list holds fewer than limit records.
  void collect(CandidateList& list, TreeValue value, std::uint32_t position,
               std::uint32_t depth, std::size_t limit);

  // Writes the expansion of list into *expanded: ahead of each record, the
  // children that the variants reach in a node record, with their active
  // overlays; then the record itself. Returns false, leaving *expanded alone,
  // when a full list cannot grow: the expansion would only carry it over.
  bool expand(const CandidateList& list, std::uint32_t wordNumber, std::uint64_t wordHash,
              CandidateList* expanded);

 private:
  // The hash of variant v: the word's is known before the step, its
  // synonym's is made when a node is first searched for it.
  std::uint64_t hashOf(std::size_t v, std::uint64_t wordHash) {
    if (v == 0) return wordHash;
    if (!scratch_.synonymHashed) {
      scratch_.synonymHash = hashKey(scratch_.variants[1]);
      scratch_.synonymHashed = true;
    }
    return scratch_.synonymHash;
  }

  // Whether condition holds. A condition already tested on this line, in
  // another node or an earlier step, is answered again with the same charge.
  bool holds(const Condition& condition) {
    std::vector<TestedCondition>& tested = scratch_.tested;
    for (const TestedCondition& known : tested) {
      if (known.text == condition.text) {
        budget_.charge(known.cost);
        return known.holds;
      }
    }
    const std::uint64_t before = budget_.spent();
    const bool result = conditionHolds(variables_, condition, &scratch_.conditionName, budget_);
    if (tested.size() < kTestedConditions) {
      tested.push_back(TestedCondition{condition.text, result, budget_.spent() - before});
    }
    return result;
  }

  // At most this many conditions are kept a line, so that a node of many
  // overlays does not make each test search a long list.
  static constexpr std::size_t kTestedConditions = 8;

  // Tests overlay o and collects its node when it is active; false once no
  // further overlay is to be tested.
  bool collectOverlay(CandidateList& list, std::uint32_t o, std::uint32_t position,
                      std::uint32_t depth, std::size_t limit);

  const CommandTree& tree_;
  const VariableTable& variables_;
  MatchScratch& scratch_;
  WorkBudget& budget_;
  const Overlays overlays_;
};

void Matcher::collect(CandidateList& list, TreeValue value, std::uint32_t position,
                      std::uint32_t depth, std::size_t limit) {
  if (list.size() >= limit) return;
  // What the record will be read for is asked for at once: the misses of a
  // node's cells, of an overlay's node and of an action's item overlap.
  if (value.isNode()) {
    tree_.prefetchNode(value.index());
    const TreeNode& node = tree_.node(value.index());
    if (overlays_ == Overlays::kByCondition) {
      if (scratch_.overlayIndex != nullptr &&
          node.overlayCount >= OverlayIndex::kIndexedOverlays) {
        // Its own list: collecting an overlay indexes the overlay's nodes.
        std::vector<std::uint32_t> mayHold;
        scratch_.overlayIndex->mayHold(tree_, value.index(), variables_, &mayHold);
        for (const std::uint32_t o : mayHold) {
          if (!collectOverlay(list, o, position, depth, limit)) break;
        }
      } else {
        for (std::uint32_t o = node.overlays; o < node.overlays + node.overlayCount; ++o) {
          if (!collectOverlay(list, o, position, depth, limit)) break;
        }
      }
    }
    if (list.size() >= limit) return;
  } else {
    tree_.prefetchItem(value.index());
  }
  list.push_back(Candidate{depth, position, value});
  budget_.charge(1);
}

bool Matcher::collectOverlay(CandidateList& list, std::uint32_t o, std::uint32_t position,
                             std::uint32_t depth, std::size_t limit) {
  if (list.size() >= limit || budget_.exhausted()) return false;
  const NodeOverlay& overlay = tree_.overlay(o);
  const bool active = overlay.hasCondition && holds(tree_.conditionOf(overlay));
  if (scratch_.overlayObserver != nullptr) {
    scratch_.overlayObserver->overlayTested(OverlayRef(tree_, o), active);
  }
  if (active) collect(list, TreeValue::node(overlay.node), position, depth, limit);
  return true;
}

bool Matcher::expand(const CandidateList& list, std::uint32_t wordNumber, std::uint64_t wordHash,
                     CandidateList* expanded) {
  const std::size_t count = list.size();
  if (count >= kMaxCandidates) return false;
  const std::string_view* const variants = scratch_.variants;
  const std::size_t variantCount = scratch_.variantCount;
  expanded->clear();
  expanded->reserve(count + 1);
  // Every search of a node is charged, found or not, when the step ends: it
  // reads at most kMaxProbes slots (or a sorted node's few), whatever the
  // keys, and a step makes at most kMaxCandidates of them a variant.
  std::uint64_t searches = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Candidate& record = list[i];
    if (record.value.isNode()) {
      const TreeNode& node = tree_.node(record.value.index());
      const std::size_t limit = kMaxCandidates - (count - i);
      const std::uint32_t position = std::max(record.position, wordNumber);
      for (std::size_t v = 0; v < variantCount && !budget_.exhausted(); ++v) {
        const std::string_view variant = variants[v];
        TreeValue child = node.fallback;
        if (!variant.empty()) {
          ++searches;
          const NodeMember* member = tree_.find(node, variant, hashOf(v, wordHash));
          if (member == nullptr) continue;
          child = member->value;
        } else if (child.isNone()) {
          continue;
        }
        const std::uint32_t depth = variant.empty() ? record.depth : record.depth + 1;
        collect(*expanded, child, position, depth, limit);
      }
    }
    expanded->push_back(record);
    budget_.charge(1);
  }
  budget_.charge(searches);
  return true;
}

}  // namespace

void OverlayIndex::mayHold(const CommandTree& tree, std::uint32_t index,
                           const VariableTable& variables, std::vector<std::uint32_t>* overlays) {
  const auto byKey = [](const Keyed& a, const Keyed& b) {
    return a.name != b.name ? a.name < b.name : a.value < b.value;
  };
  const auto [entry, made] = nodes_.try_emplace(index);
  NodeOverlays& node = entry->second;
  if (made) {
    const TreeNode& owner = tree.node(index);
    for (std::uint32_t o = owner.overlays; o < owner.overlays + owner.overlayCount; ++o) {
      const NodeOverlay& overlay = tree.overlay(o);
      if (!overlay.hasCondition) continue;
      const Condition condition = tree.conditionOf(overlay);
      if (neverHolds(condition)) continue;
      if (holdsExactlyOnItsValue(condition)) {
        node.keyed.push_back(Keyed{condition.name, condition.value, o});
      } else {
        node.tested.push_back(o);
      }
    }
    std::stable_sort(node.keyed.begin(), node.keyed.end(), byKey);
  }
  *overlays = node.tested;
  // A written-out value holds only while its variable holds it: the
  // variables' entries pick them out.
  if (!node.keyed.empty()) {
    for (const auto& [name, value] : variables.entries()) {
      if (value.empty()) continue;
      const auto [first, last] =
          std::equal_range(node.keyed.begin(), node.keyed.end(),
                           Keyed{name, value, 0}, byKey);
      for (auto it = first; it != last; ++it) overlays->push_back(it->overlay);
    }
  }
  std::sort(overlays->begin(), overlays->end());
}

std::size_t selectCandidate(const CandidateList& list) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const Candidate& b = list[best];
    const Candidate& r = list[i];
    if (b.value.isNode() || r.depth > b.depth ||
        (r.depth == b.depth && r.position < b.position)) {
      best = i;
    }
  }
  return best;
}

MatchResult matchLine(const CommandTree& tree, const SynonymTable& synonyms,
                      const VariableTable& variables, std::string_view line,
                      MatchScratch& scratch, WorkBudget& budget, Overlays overlays) {
  const std::uint64_t spentBefore = budget.spent();
  Matcher matcher(tree, variables, scratch, budget, overlays);
  const std::vector<std::string_view>& words = scratch.words;
  tokenizeLowered(line, &scratch.lowered, &scratch.words);
  scratch.tested.clear();
  // Every word is looked up among the synonyms and at the top of the tree,
  // which holds few of them: the slots of all the words are asked for at
  // once, so that their misses overlap.
  scratch.wordHashes.clear();
  for (const std::string_view word : words) {
    const std::uint64_t hash = hashKey(word);
    scratch.wordHashes.push_back(hash);
    synonyms.prefetch(hash);
    if (tree.root().isNode()) tree.prefetchSlot(tree.node(tree.root().index()), hash);
  }

  // Two lists take turns as source and result, so their storage is reused.
  CandidateList& list = scratch.list;
  list.clear();
  matcher.collect(list, tree.root(), 0, 0, kMaxCandidates);
  const auto step = [&](std::uint32_t wordNumber, std::uint64_t wordHash) {
    if (matcher.expand(list, wordNumber, wordHash, &scratch.spare)) {
      list.swap(scratch.spare);
    } else {
      budget.charge(list.size());
    }
  };
  // Once the budget is spent no step can add a record, so the steps left
  // would only carry the list over as it is.
  for (std::size_t i = 0; i < words.size() && !budget.exhausted(); ++i) {
    scratch.variantCount = variantsOf(synonyms, words[i], scratch.wordHashes[i], scratch.variants);
    scratch.synonymHashed = false;
    budget.charge(1);  // the search of the synonyms
    step(static_cast<std::uint32_t>(i + 1), scratch.wordHashes[i]);
  }
  // Default pass: every object record yields its default action, with its
  // own depth and position.
  if (!budget.exhausted()) {
    scratch.variants[0] = std::string_view();
    scratch.variantCount = 1;
    step(0, 0);
  }

  const Candidate& chosen = list[selectCandidate(list)];
  scratch.remainder.clear();
  if (!chosen.value.isNode()) {
    for (std::size_t i = chosen.position; i < words.size(); ++i) {
      scratch.remainder += words[i];
      scratch.remainder += ' ';
    }
  }
  return MatchResult{chosen.value, scratch.remainder, budget.spent() - spentBefore};
}

}  // namespace thicket
