#include "driver/line_editor.h"

#include <histedit.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <utility>

#include "console/completion.h"
#include "match/tokenizer.h"

namespace thicket::driver {

namespace {

// Lines kept for Up, Down and Ctrl-R.
constexpr int kHistoryLines = 1000;

// Whether the C library's character type decodes bytes beyond ASCII: libedit
// reads the terminal one character at a time through it, and drops each byte
// it cannot decode.
bool decodesBeyondAscii() {
  wchar_t c = 0;
  std::mbstate_t state{};
  return std::mbrtowc(&c, "\xC3\xA9", 2, &state) != static_cast<std::size_t>(-1);
}

// The player's character type, unless it is ASCII alone (the C locale, or a
// locale that is not installed): then UTF-8, which today's terminals send.
// Only LC_CTYPE changes; numbers and messages keep the C locale.
void chooseCharacterType() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && decodesBeyondAscii()) return;
  for (const char* name : {"C.UTF-8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr) return;
  }
}

}  // namespace

LineEditor::LineEditor() {
  // Before el_init, which reads the character type.
  chooseCharacterType();
  editLine_ = el_init("thicket", stdin, stdout, stderr);
  history_ = history_init();
  HistEvent event;
  history(history_, &event, H_SETSIZE, kHistoryLines);
  el_set(editLine_, EL_CLIENTDATA, static_cast<void*>(this));
  el_set(editLine_, EL_EDITOR, "emacs");
  el_set(editLine_, EL_SIGNAL, 1);
  el_set(editLine_, EL_PROMPT, &LineEditor::prompt);
  el_set(editLine_, EL_HIST, history, history_);
  // Added through the wide interface, which keeps the names as given: the
  // narrow one copies them and never frees the copies.
  el_wset(editLine_, EL_ADDFN, L"thicket-complete", L"complete a word of the game",
          &LineEditor::complete);
  el_set(editLine_, EL_BIND, "^I", "thicket-complete", nullptr);
  el_set(editLine_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
  // Ctrl-W deletes the word before the cursor, as in a shell.
  el_set(editLine_, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
}

LineEditor::~LineEditor() {
  el_end(editLine_);
  history_end(history_);
}

bool LineEditor::readLine(const char* prompt, bool remember, std::string* line) {
  // Once input has ended (Ctrl-D on an empty line) it stays ended, as a
  // stream at its end does.
  if (ended_) return false;
  prompt_ = prompt;
  int count = 0;
  const char* got = el_gets(editLine_, &count);
  while (got == nullptr && count < 0 && errno == EINTR) got = el_gets(editLine_, &count);
  if (got == nullptr || count <= 0) {
    ended_ = true;
    return false;
  }
  line->assign(got, static_cast<std::size_t>(count));
  if (!line->empty() && line->back() == '\n') line->pop_back();
  if (remember && !line->empty()) {
    HistEvent event;
    history(history_, &event, H_ENTER, line->c_str());
  }
  return true;
}

char* LineEditor::prompt(EditLine* editLine) {
  void* self = nullptr;
  el_get(editLine, EL_CLIENTDATA, &self);
  return static_cast<LineEditor*>(self)->prompt_.data();
}

unsigned char LineEditor::complete(EditLine* editLine, int key) {
  static_cast<void>(key);
  void* data = nullptr;
  el_get(editLine, EL_CLIENTDATA, &data);
  const auto* self = static_cast<const LineEditor*>(data);
  const LineInfo* info = el_line(editLine);
  const char* start = info->cursor;
  while (start > info->buffer && !isDelimiter(start[-1])) --start;
  if (start == info->cursor) return CC_ERROR;
  const std::string added = completeWord(self->words_, std::string(start, info->cursor));
  if (added.empty() || el_insertstr(editLine, added.c_str()) != 0) return CC_REFRESH_BEEP;
  return CC_REFRESH;
}

}  // namespace thicket::driver
