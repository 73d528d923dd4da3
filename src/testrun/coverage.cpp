/*
 * Builds the list of items a test run should cover and counts how often each is hit. The
 * constructor records the "start" and "end" actions, then walks the "game" tree with Lister.
 * Lister adds an action item for each reached non-object member, plus an item for each element of
 * an action array. Each overlay gets two items, active then inactive, and every item carries the
 * path held in chain_. During a run, actionRun and overlayTested map the runner's indices to items
 * through caches filled on first use. report lists items in file order and ends with a total.
 */
#include "testrun/coverage.h"

#include <algorithm>
#include <string_view>

#include "check/finding.h"
#include "match/tree_walk.h"

namespace thicket::testrun {

// Lists the actions and overlays of a command tree, with their paths.
class Coverage::Lister : public TreeVisitor {
 public:
  explicit Lister(Coverage& coverage) : coverage_(coverage) {}

  bool enterMember(const TreeMember& member) override {
    // What no typed line reaches never runs: it is no part of a play.
    if (!member.reached) return false;
    coverage_.chain_.push_back(check::PathStep::member(member.key));
    // A non-object value is an action, so its step is popped here because leaveMember will not be
    // called.
    if (!member.value.isObject()) {
      coverage_.addAction(member.value);
      coverage_.chain_.pop_back();
      return false;
    }
    return true;
  }
  void leaveMember() override { coverage_.chain_.pop_back(); }

  bool enterOverlay(const Json::Value& overlay, Json::ArrayIndex element,
                    const Condition*) override {
    // Shown by its condition where it has one as text, else by its place.
    const Json::Value* condition = overlay.find(kIfKey.data(), kIfKey.data() + kIfKey.size());
    const char* begin = nullptr;
    const char* end = nullptr;
    // An overlay with a text condition gets one step. Otherwise it gets "*status*", plus the
    // element index when the overlay sits in an array.
    if (condition != nullptr && condition->isString() && condition->getString(&begin, &end)) {
      coverage_.chain_.push_back(
          check::PathStep::condition(std::string_view(begin, static_cast<std::size_t>(end - begin))));
      // pushed_ records how many steps were added, so leaveOverlay removes exactly those.
      pushed_.push_back(1);
    } else {
      coverage_.chain_.push_back(check::PathStep::member(kStatusKey));
      if (element != kSingleOverlay) coverage_.chain_.push_back(check::PathStep::element(element));
      pushed_.push_back(element != kSingleOverlay ? 2 : 1);
    }
    const std::string at = coverage_.path();
    // The map stores the index of the active item, and overlayTested finds the inactive item at
    // the next index.
    coverage_.overlays_.emplace(&overlay, coverage_.items_.size());
    coverage_.items_.push_back(CoverageItem{&overlay, at, CoverageItem::Kind::kActive});
    coverage_.items_.push_back(CoverageItem{&overlay, at, CoverageItem::Kind::kInactive});
    return true;
  }
  void leaveOverlay() override {
    coverage_.chain_.resize(coverage_.chain_.size() - pushed_.back());
    pushed_.pop_back();
  }

 private:
  Coverage& coverage_;
  std::vector<std::size_t> pushed_;  // steps each open overlay added to the chain
};

Coverage::Coverage(const Json::Value& document, const SynonymTable& synonyms) {
  // A document that is not an object yields no items, so report shows 0 of 0 at 100%.
  if (!document.isObject()) return;
  for (const char* key : {"start", "end"}) {
    const Json::Value* value = document.find(key, key + std::char_traits<char>::length(key));
    if (value == nullptr || value->isNull()) continue;
    chain_.push_back(check::PathStep::member(key));
    addAction(*value);
    chain_.pop_back();
  }
  static constexpr char kGame[] = "game";
  const Json::Value* game = document.find(kGame, kGame + sizeof kGame - 1);
  if (game == nullptr) return;
  chain_.push_back(check::PathStep::member(kGame));
  if (game->isObject()) {
    Lister lister(*this);
    walkTree(*game, synonyms, lister);
  } else if (!game->isNull()) {
    addAction(*game);
  }
  chain_.clear();
}

std::string Coverage::path() const { return check::pathText(chain_.data(), chain_.size()); }

// Array actions recurse: [a,[b,c]] yields five items, for the array, a, [b,c], b and c, each with
// its element path.
void Coverage::addAction(const Json::Value& value) {
  actions_.emplace(&value, items_.size());
  items_.push_back(CoverageItem{&value, path(), CoverageItem::Kind::kAction});
  if (!value.isArray()) return;
  for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
    chain_.push_back(check::PathStep::element(i));
    addAction(value[i]);
    chain_.pop_back();
  }
}

namespace {
// Both sentinels lie above any item index the caches are expected to store.
constexpr std::uint32_t kUnseen = UINT32_MAX;      // a number not met yet
constexpr std::uint32_t kNoItem = UINT32_MAX - 1;  // a value that is no item
}  // namespace

std::uint32_t Coverage::itemAt(std::vector<std::uint32_t>* byIndex, std::uint32_t index,
                               const std::unordered_map<const Json::Value*, std::size_t>& byValue,
                               const Json::Value* value) {
  // Widening to size_t before adding 1 keeps an index of UINT32_MAX from wrapping to a size of 0.
  if (index >= byIndex->size()) byIndex->resize(std::size_t{index} + 1, kUnseen);
  std::uint32_t& item = (*byIndex)[index];
  // The value lookup runs once per index, and a miss is cached as kNoItem so it is not repeated.
  if (item == kUnseen) {
    const auto it = byValue.find(value);
    item = it != byValue.end() ? static_cast<std::uint32_t>(it->second) : kNoItem;
  }
  return item;
}

void Coverage::actionRun(const ActionRef& action) {
  const std::uint32_t item = itemAt(&itemsByAction_, action.index(), actions_, action.source());
  if (item != kNoItem) ++items_[item].hits;
}

void Coverage::overlayTested(const OverlayRef& overlay, bool active) {
  overlayTested(overlay, active, 1);
}

void Coverage::overlayTested(const OverlayRef& overlay, bool active, std::uint64_t times) {
  const std::uint32_t item =
      itemAt(&itemsByOverlay_, overlay.index(), overlays_, overlay.source());
  // Offset 0 is the active item and offset 1 the inactive one, following the order in which
  // enterOverlay pushed them.
  if (item != kNoItem) items_[item + (active ? 0 : 1)].hits += times;
}

std::size_t Coverage::covered() const {
  return static_cast<std::size_t>(std::count_if(
      items_.begin(), items_.end(), [](const CoverageItem& item) { return item.hits > 0; }));
}

std::string Coverage::report(const std::string& gamePath, const std::string& text,
                             bool hits) const {
  const check::LineIndex lines(text);
  std::vector<const CoverageItem*> missed;
  for (const CoverageItem& item : items_) {
    // With hits set, every item is listed with its count; otherwise only items never hit are
    // listed.
    if (item.hits == 0 || hits) missed.push_back(&item);
  }
  // In the order of the file, as a reader meets them.
  std::stable_sort(missed.begin(), missed.end(), [](const CoverageItem* a, const CoverageItem* b) {
    return a->value->getOffsetStart() < b->value->getOffsetStart();
  });
  std::string out;
  for (const CoverageItem* item : missed) {
    if (item->hits > 0) {
      const char* what = item->kind == CoverageItem::Kind::kAction   ? "run "
                         : item->kind == CoverageItem::Kind::kActive ? "active "
                                                                     : "inactive ";
      const std::string times = item->hits == 1 ? " time: " : " times: ";
      out += check::formatFinding(gamePath, &lines,
                           check::Finding{check::Severity::kNote,
                                   static_cast<std::size_t>(item->value->getOffsetStart()),
                                   what + std::to_string(item->hits) + times + item->path, "hits"});
      continue;
    }
    const char* what = item->kind == CoverageItem::Kind::kAction   ? "never run: "
                       : item->kind == CoverageItem::Kind::kActive ? "never active: "
                                                                   : "never inactive: ";
    const std::size_t offset = static_cast<std::size_t>(item->value->getOffsetStart());
    out += check::formatFinding(gamePath, &lines,
                         check::Finding{check::Severity::kNote, offset, what + item->path, "not-covered"});
  }
  const std::size_t total = items_.size();
  const std::size_t run = covered();
  // A total of 0 counts as 100%, and integer division rounds down: 2 of 3 gives 66%.
  const std::size_t percent = total == 0 ? 100 : run * 100 / total;
  out += "coverage: " + std::to_string(run) + " of " + std::to_string(total) + " actions run (" +
         std::to_string(percent) + "%)\n";
  return out;
}

}  // namespace thicket::testrun
