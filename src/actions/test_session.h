// For tests: a session on string streams, and game text parsed and
// normalized as loading does.
#ifndef ACTIONS_TEST_SESSION_H_
#define ACTIONS_TEST_SESSION_H_

#include <sstream>
#include <string>

#include <json/value.h>

#include "actions/session.h"
#include "game/normalize.h"
#include "game/test_json.h"

struct TestSession {
  // Sets what the game will read, from the start.
  void type(const std::string& input) {
    in.str(input);
    in.clear();
  }
  // What the game has written since the last call.
  std::string output() {
    std::string text = out.str();
    out.str("");
    return text;
  }

  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  SynonymTable synonyms;  // what the session plays with; fill it before play
  Session session{in, out, err, synonyms};
};

// JSON text as a loaded game holds it: parsed, its keys lower-cased.
inline Json::Value parseNormalized(const std::string& text) {
  Json::Value value = parse(text);
  normalizeKeys(value);
  return value;
}

#endif  // ACTIONS_TEST_SESSION_H_
