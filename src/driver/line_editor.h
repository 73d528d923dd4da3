// Line editing on a terminal with libedit: cursor movement, the history of
// this game's lines with Up, Down and Ctrl-R, and Tab completing a word from
// the game's vocabulary. Built into thicket only with THICKET_LIBEDIT.
#ifndef DRIVER_LINE_EDITOR_H_
#define DRIVER_LINE_EDITOR_H_

#include <string>
#include <vector>

#include "console/console.h"

typedef struct editline EditLine;
typedef struct history History;

namespace thicket::driver {

class LineEditor : public LineSource {
 public:
  // Edits on the process's standard input and output, which must both be
  // terminals. ~/.editrc is not read, so that every player gets the same keys.
  // Sets the character type (LC_CTYPE alone) to the player's, or to UTF-8
  // when the player's knows only ASCII, so that every byte typed reaches the
  // game as it was typed.
  LineEditor();
  ~LineEditor() override;
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  bool readLine(const char* prompt, bool remember, std::string* line) override;
  void setVocabulary(std::vector<std::string> words) override { words_ = std::move(words); }

 private:
  // libedit's callbacks: the prompt to show, and Tab.
  static char* prompt(EditLine* editLine);
  static unsigned char complete(EditLine* editLine, int key);

  EditLine* editLine_ = nullptr;
  History* history_ = nullptr;
  std::string prompt_;
  std::vector<std::string> words_;  // sorted, lower case
  bool ended_ = false;
};

}  // namespace thicket::driver

#endif  // DRIVER_LINE_EDITOR_H_
