#include "testrun/coverage.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "check/finding.h"
#include "console/escape.h"
#include "match/tree_walk.h"

namespace {

std::string memberPath(const std::string& parent, std::string_view key) {
  const std::string shown = key.empty() ? "\"\"" : escapeForDisplay(key);
  return parent.empty() ? shown : parent + "/" + shown;
}

std::string elementPath(const std::string& parent, Json::ArrayIndex index) {
  return parent + "[" + std::to_string(index) + "]";
}

}  // namespace

// Lists the actions and overlays of a command tree, with their paths.
class Coverage::Lister : public TreeVisitor {
 public:
  Lister(Coverage& coverage, const std::string& path) : coverage_(coverage), paths_{path} {}

  bool enterMember(const TreeMember& member) override {
    // What no typed line reaches never runs: it is no part of a play.
    if (!member.reached) return false;
    const std::string path = memberPath(paths_.back(), member.key);
    if (!member.value.isObject()) {
      coverage_.addAction(member.value, path);
      return false;
    }
    paths_.push_back(path);
    return true;
  }
  void leaveMember() override { paths_.pop_back(); }

  bool enterOverlay(const Json::Value& overlay, Json::ArrayIndex element,
                    const Condition*) override {
    std::string path = memberPath(paths_.back(), kStatusKey);
    if (element != kSingleOverlay) path = elementPath(path, element);
    coverage_.overlays_.emplace(&overlay, coverage_.items_.size());
    coverage_.items_.push_back(CoverageItem{&overlay, path, CoverageItem::Kind::kActive});
    coverage_.items_.push_back(CoverageItem{&overlay, path, CoverageItem::Kind::kInactive});
    paths_.push_back(std::move(path));
    return true;
  }
  void leaveOverlay() override { paths_.pop_back(); }

 private:
  Coverage& coverage_;
  std::vector<std::string> paths_;
};

Coverage::Coverage(const Json::Value& document, const SynonymTable& synonyms) {
  if (!document.isObject()) return;
  for (const char* key : {"start", "end"}) {
    const Json::Value* value = document.find(key, key + std::char_traits<char>::length(key));
    if (value != nullptr && !value->isNull()) addAction(*value, key);
  }
  static constexpr char kGame[] = "game";
  const Json::Value* game = document.find(kGame, kGame + sizeof kGame - 1);
  if (game == nullptr) return;
  if (game->isObject()) {
    Lister lister(*this, kGame);
    walkTree(*game, synonyms, lister);
  } else if (!game->isNull()) {
    addAction(*game, kGame);
  }
}

void Coverage::addAction(const Json::Value& value, const std::string& path) {
  actions_.emplace(&value, items_.size());
  items_.push_back(CoverageItem{&value, path, CoverageItem::Kind::kAction});
  if (!value.isArray()) return;
  for (Json::ArrayIndex i = 0; i < value.size(); ++i) addAction(value[i], elementPath(path, i));
}

void Coverage::actionRun(const Json::Value& action) {
  const auto it = actions_.find(&action);
  if (it != actions_.end()) ++items_[it->second].hits;
}

void Coverage::overlayTested(const Json::Value& overlay, bool active) {
  const auto it = overlays_.find(&overlay);
  if (it != overlays_.end()) ++items_[it->second + (active ? 0 : 1)].hits;
}

std::size_t Coverage::covered() const {
  return static_cast<std::size_t>(std::count_if(
      items_.begin(), items_.end(), [](const CoverageItem& item) { return item.hits > 0; }));
}

std::string Coverage::report(const std::string& gamePath, const std::string& text) const {
  const LineIndex lines(text);
  std::vector<const CoverageItem*> missed;
  for (const CoverageItem& item : items_) {
    if (item.hits == 0) missed.push_back(&item);
  }
  // In the order of the file, as a reader meets them.
  std::stable_sort(missed.begin(), missed.end(), [](const CoverageItem* a, const CoverageItem* b) {
    return a->value->getOffsetStart() < b->value->getOffsetStart();
  });
  std::string out;
  for (const CoverageItem* item : missed) {
    const char* what = item->kind == CoverageItem::Kind::kAction   ? "never run: "
                       : item->kind == CoverageItem::Kind::kActive ? "never active: "
                                                                   : "never inactive: ";
    const std::size_t offset = static_cast<std::size_t>(item->value->getOffsetStart());
    out += formatFinding(gamePath, &lines,
                         Finding{Severity::kNote, offset, what + item->path, "not-covered"});
  }
  const std::size_t total = items_.size();
  const std::size_t run = covered();
  const std::size_t percent = total == 0 ? 100 : run * 100 / total;
  out += "coverage: " + std::to_string(run) + " of " + std::to_string(total) + " actions run (" +
         std::to_string(percent) + "%)\n";
  return out;
}
