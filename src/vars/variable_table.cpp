#include "vars/variable_table.h"

std::string lookupOr(const std::map<std::string, std::string>& table,
                     const std::string& key, const char* fallback) {
  const auto it = table.find(key);
  if (it != table.end()) return it->second;
  return fallback != nullptr ? std::string(fallback) : key;
}

std::string substituteVariables(const VariableTable& variables,
                                const std::string& text) {
  std::string result;
  std::size_t resume = 0;
  for (;;) {
    const std::size_t open = text.find('%', resume);
    if (open == std::string::npos) break;
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    result.append(text, resume, open - resume);
    const auto it = variables.find(text.substr(open + 1, close - open - 1));
    if (it != variables.end()) {
      result += it->second;
    } else {
      result += "[NULL]";
    }
    resume = close + 1;
  }
  result.append(text, resume, std::string::npos);
  return result;
}
