// Directives: the texts of actions that do something besides printing.
#ifndef ACTIONS_DIRECTIVE_H_
#define ACTIONS_DIRECTIVE_H_

#include <string>

// A directive as written in an action: its letter and its text.
struct Directive {
  char letter;       // the first byte, A to Z lower-cased
  std::string body;  // everything after the colon, up to the first NUL
};

// True when text is a directive: its first byte is not NUL and its second
// is ":". Then fills *directive; the body is not yet substituted.
bool parseDirective(const std::string& text, Directive* directive);

#endif  // ACTIONS_DIRECTIVE_H_
