#include "testrun/coverage.h"

#include <algorithm>

#include "check/finding.h"
#include "console/escape.h"

namespace {

std::string memberPath(const std::string& parent, const std::string& key) {
  const std::string shown = key.empty() ? "\"\"" : escapeForDisplay(key);
  return parent.empty() ? shown : parent + "/" + shown;
}

std::string elementPath(const std::string& parent, Json::ArrayIndex index) {
  return parent + "[" + std::to_string(index) + "]";
}

}  // namespace

Coverage::Coverage(const Json::Value& document) {
  if (!document.isObject()) return;
  for (const char* key : {"start", "end"}) {
    const Json::Value* value = document.find(key, key + std::char_traits<char>::length(key));
    if (value != nullptr && !value->isNull()) addAction(*value, key);
  }
  static constexpr char kGame[] = "game";
  const Json::Value* game = document.find(kGame, kGame + sizeof kGame - 1);
  if (game == nullptr) return;
  if (game->isObject()) {
    addNode(*game, "game");
  } else if (!game->isNull()) {
    addAction(*game, "game");
  }
}

void Coverage::addAction(const Json::Value& value, const std::string& path) {
  actions_.emplace(&value, items_.size());
  items_.push_back(CoverageItem{&value, path, CoverageItem::Kind::kAction});
  if (!value.isArray()) return;
  for (Json::ArrayIndex i = 0; i < value.size(); ++i) addAction(value[i], elementPath(path, i));
}

void Coverage::addNode(const Json::Value& node, const std::string& path) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string key = it.name();
    const Json::Value& value = *it;
    const std::string childPath = memberPath(path, key);
    if (key == "*status*") {
      const auto overlay = [&](const Json::Value& element, const std::string& at) {
        if (!element.isObject()) return;
        overlays_.emplace(&element, items_.size());
        items_.push_back(CoverageItem{&element, at, CoverageItem::Kind::kActive});
        items_.push_back(CoverageItem{&element, at, CoverageItem::Kind::kInactive});
        addNode(element, at);
      };
      if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
          overlay(value[i], elementPath(childPath, i));
        }
      } else {
        overlay(value, childPath);
      }
    } else if (key == "*if*" || value.isNull()) {
      continue;
    } else if (value.isObject()) {
      addNode(value, childPath);
    } else {
      addAction(value, childPath);
    }
  }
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

std::string Coverage::report(const std::string& gamePath, const std::string& text,
                             bool hits) const {
  const LineIndex lines(text);
  std::vector<const CoverageItem*> missed;
  for (const CoverageItem& item : items_) {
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
      out += formatFinding(gamePath, &lines,
                           Finding{Severity::kNote,
                                   static_cast<std::size_t>(item->value->getOffsetStart()),
                                   what + std::to_string(item->hits) + times + item->path, "hits"});
      continue;
    }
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
