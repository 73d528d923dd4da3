/*
 * Splits an action text into a directive letter and body. The view form does the parsing, and the
 * string form copies the body it finds into a Directive.
 */
#include "actions/directive.h"

#include "game/normalize.h"

namespace thicket {

bool parseDirective(std::string_view text, char* letter, std::string_view* body) {
  // Two bytes are needed before a colon can count, so "s" and ":s" stay plain text.
  if (text.size() < 2 || text[0] == '\0' || text[1] != ':') return false;
  *letter = lowercaseByte(text[0]);
  // The search starts after the colon: "c:look\0north" gives the body "look".
  const std::size_t nul = text.find('\0', 2);
  *body = text.substr(2, nul == std::string_view::npos ? std::string_view::npos : nul - 2);
  return true;
}

bool parseDirective(const std::string& text, Directive* directive) {
  std::string_view body;
  if (!parseDirective(std::string_view(text), &directive->letter, &body)) return false;
  directive->body.assign(body.data(), body.size());
  return true;
}

}  // namespace thicket
