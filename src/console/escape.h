// Text from a game file or a walkthrough, made safe to show on a terminal.
#ifndef CONSOLE_ESCAPE_H_
#define CONSOLE_ESCAPE_H_

#include <string>
#include <string_view>

namespace thicket {

// text on one line, with nothing a terminal would act on: C0 controls as
// \n, \r, \t or \xNN, DEL as \x7f, the C1 controls as \u0080..\u009f (or
// \xNN when their byte stands alone), and the bidirectional embeddings,
// overrides and isolates (U+202A..U+202E, U+2066..U+2069) as \u202a...
// Every other byte is kept, so that valid UTF-8 stays readable.
std::string escapeForDisplay(std::string_view text);

}  // namespace thicket

#endif  // CONSOLE_ESCAPE_H_
