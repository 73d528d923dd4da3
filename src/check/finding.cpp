/*
 * Turns findings into single report lines and member paths into short display text. formatFinding
 * prefixes the escaped file path, adds line:column through the LineIndex when both an index and an
 * offset exist, then the severity word, message and code; pathText renders PathStep arrays.
 */
#include "check/finding.h"

#include <algorithm>
#include <cstdio>

#include "check/text_scan.h"
#include "console/escape.h"

namespace thicket::check {

std::string formatFinding(const std::string& path, const LineIndex* lines,
                          const Finding& finding) {
  std::string text = escapeForDisplay(path);
  if (lines != nullptr && finding.offset != kNoOffset) {
    std::size_t line = 0;
    std::size_t column = 0;
    lines->locate(finding.offset, &line, &column);
    text += ':' + std::to_string(line) + ':' + std::to_string(column);
  }
  switch (finding.severity) {
    case Severity::kNote:
      text += ": note: ";
      break;
    case Severity::kWarning:
      text += ": warning: ";
      break;
    case Severity::kError:
      text += ": error: ";
      break;
  }
  text += finding.message + " [" + finding.code + "]\n";
  return text;
}

std::string pathText(const PathStep* steps, std::size_t count) {
  // With kPathSteps 12 and kPathHead 4, tail is 7. For count 20: steps 0–3 print, then "/...",
  // then i jumps to 12 and the loop's ++ resumes at 13, printing the last 7.
  const std::size_t tail = kPathSteps - kPathHead - 1;
  const bool cut = count > kPathSteps;
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (cut && i == kPathHead) {
      path += "/...";
      i = count - tail - 1;
      continue;
    }
    const PathStep& step = steps[i];
    // Elements attach as [N] with no slash before them.
    if (step.key == nullptr) {
      path += "[" + std::to_string(step.size) + "]";
      continue;
    }
    if (!path.empty()) path += '/';
    const std::string_view key(step.key, step.size);
    const std::string shown = key.size() > kQuotedBytes ? quoteText(key) : escapeForDisplay(key);
    if (step.overlay) {
      path += "[" + shown + "]";
    } else if (key.empty()) {
      path += "\"\"";
    } else {
      path += shown;
    }
  }
  return path;
}

}  // namespace thicket::check
