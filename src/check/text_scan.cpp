#include "check/text_scan.h"

#include <cstdio>

#include "vars/variable_table.h"

TextReferences scanReferences(const std::string& text) {
  TextReferences references;
  std::size_t resume = 0;
  std::size_t open = 0;
  std::size_t close = 0;
  while (nextReference(text, resume, &open, &close)) {
    references.names.push_back(text.substr(open + 1, close - open - 1));
    resume = close + 1;
  }
  const std::size_t last = text.find('%', resume);
  if (last != std::string::npos) {
    references.unpairedPercent = !(last + 1 == text.size() && references.names.empty());
  }
  return references;
}

std::string quoteText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}
