// Session: the state shared by the whole run of one game. The console, the
// synonym table, the variable table, the running flag and the counters that
// keep runaway games bounded all live here, so a test can make a fresh one.
#ifndef DRIVER_SESSION_H_
#define DRIVER_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "console/console.h"
#include "vars/variable_table.h"

// At most this many command lines are being matched at once; a c: directive
// that would start one more does nothing.
constexpr int kMaxActiveCommands = 100;
// At most this many c: directives are carried out for one line read by the
// game loop (and for the "start" and the "end" action each).
constexpr std::size_t kMaxCommandsPerLine = 10000;
// A c: directive is not carried out once this many candidate records have
// been appended for the current line.
constexpr std::uint64_t kMaxRecordsPerLine = 10000000;
// The s: directive stores at most this many bytes of names and values in the
// variable table; one that would take it further does nothing.
constexpr std::size_t kMaxVariableBytes = std::size_t{64} << 20;

struct Session {
  Session(std::istream& in, std::ostream& out, std::ostream& err)
      : console(in, out, err) {}

  // Starts the counts of c: directives and candidate records again: at each
  // line read by the game loop, and before the "start" and "end" actions.
  void startLine() {
    commandsRun = 0;
    recordsAppended = 0;
  }

  Console console;
  SynonymTable synonyms;
  VariableTable variables;
  bool running = true;  // cleared only by the e: directive or end of input

  int activeCommands = 0;         // processCommand calls now running
  std::size_t commandsRun = 0;    // c: directives carried out this line
  std::uint64_t recordsAppended = 0;  // candidate records appended this line
  std::size_t variableBytes = 0;      // bytes of names and values stored by s:
};

#endif  // DRIVER_SESSION_H_
