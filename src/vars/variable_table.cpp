#include "vars/variable_table.h"

namespace {

template <typename Table>
std::string lookupIn(const Table& table, const std::string& key, const char* fallback) {
  const auto it = table.find(key);
  if (it != table.end()) return it->second;
  return fallback != nullptr ? std::string(fallback) : key;
}

}  // namespace

std::string lookupOr(const VariableTable& table, const std::string& key,
                     const char* fallback) {
  return lookupIn(table, key, fallback);
}

std::string lookupOr(const SynonymTable& table, const std::string& key,
                     const char* fallback) {
  return lookupIn(table, key, fallback);
}

std::string substituteVariables(const VariableTable& variables,
                                const std::string& text) {
  // Most texts name no variable: one copy, no scan beyond the first search.
  if (text.find('%') == std::string::npos) return text;
  std::string result;
  appendSubstituted(variables, text, &result);
  return result;
}

void appendSubstituted(const VariableTable& variables, std::string_view text,
                       std::string* out) {
  std::size_t resume = 0;
  std::size_t added = 0;
  for (;;) {
    const std::size_t open = text.find('%', resume);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    out->append(text.data() + resume, open - resume);
    const auto it = variables.find(text.substr(open + 1, close - open - 1));
    const std::string_view value =
        it != variables.end() ? std::string_view(it->second) : std::string_view("[NULL]");
    if (value.size() <= kMaxSubstitutedBytes - added) {
      out->append(value.data(), value.size());
      added += value.size();
    }
    resume = close + 1;
  }
  out->append(text.data() + resume, text.size() - resume);
}
