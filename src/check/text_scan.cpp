#include "check/text_scan.h"

#include <cstdio>

#include "match/tokenizer.h"

TextReferences scanReferences(const std::string& text) {
  TextReferences references;
  std::size_t resume = 0;
  for (;;) {
    const std::size_t open = text.find('%', resume);
    if (open == std::string::npos) break;
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      references.unpairedPercent = !(open + 1 == text.size() && references.names.empty());
      break;
    }
    references.names.push_back(text.substr(open + 1, close - open - 1));
    resume = close + 1;
  }
  return references;
}

std::size_t findDelimiter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isDelimiter(text[i])) return i;
  }
  return std::string::npos;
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
