#include "actions/directive.h"

#include "game/normalize.h"

namespace thicket {

bool parseDirective(const std::string& text, Directive* directive) {
  if (text.size() < 2 || text[0] == '\0' || text[1] != ':') return false;
  directive->letter = lowercaseByte(text[0]);
  const std::size_t nul = text.find('\0', 2);
  directive->body = text.substr(2, nul == std::string::npos ? std::string::npos : nul - 2);
  return true;
}

}  // namespace thicket
