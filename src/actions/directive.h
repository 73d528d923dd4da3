// Directives: the texts of actions that do something besides printing.
#ifndef ACTIONS_DIRECTIVE_H_
#define ACTIONS_DIRECTIVE_H_

#include <string>
#include <string_view>

namespace thicket {

// The letters with a meaning of their own; any other letter prints its text.
enum DirectiveLetter : char {
  kSetLetter = 's',      // s:name=value sets a variable, s:name asks for it
  kPauseLetter = 'p',    // p:text prints and waits for Enter
  kCommandLetter = 'c',  // c:line runs a command line
  kEndLetter = 'e',      // e:text prints and ends the game
};
constexpr char kDirectiveLetters[] = {kSetLetter, kPauseLetter, kCommandLetter, kEndLetter,
                                      '\0'};

// A directive as written in an action: its letter and its text.
struct Directive {
  char letter;       // the first byte, lower-cased
  std::string body;  // everything after the colon, up to the first NUL
};

// True when text is a directive: its first byte is not NUL and its second
// is ":". Then fills *directive; the body is not yet substituted.
bool parseDirective(const std::string& text, Directive* directive);

// The same without a copy: *letter and *body, a view into text.
bool parseDirective(std::string_view text, char* letter, std::string_view* body);

}  // namespace thicket

#endif  // ACTIONS_DIRECTIVE_H_
