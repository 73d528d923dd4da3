#include "actions/directive.h"

bool parseDirective(const std::string& text, Directive* directive) {
  if (text.size() < 2 || text[0] == '\0' || text[1] != ':') return false;
  const char first = text[0];
  directive->letter = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
  const std::size_t nul = text.find('\0', 2);
  directive->body = text.substr(2, nul == std::string::npos ? std::string::npos : nul - 2);
  return true;
}
