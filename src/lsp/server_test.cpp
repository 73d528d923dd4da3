/*
 * Drives LspServer through whole sessions of client message bodies and checks each message it
 * sends back against expected JSON texts that holds matches loosely, so only the members a step
 * names are compared. Every session runs twice: once with checks inline in publishPending, and
 * once on a CheckWorker, where TestServer::settle waits on Signals until the worker is idle.
 * Further tests use a Gate as the worker's run function to hold a check open while changes, closes
 * and requests arrive. They then compare which texts were checked with which findings were
 * published. One inline test covers a document that grows past kMaxGameFileBytes.
 */
#include "lsp/server.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include "game/game_file.h"
#include "lsp/check_worker.h"

namespace thicket::lsp {

namespace {

// The game of the sessions. Line 4 holds a character of four bytes (two
// UTF-16 code units) and one of three before "%lamp%".
const char kGame[] = R"({
  "synonyms": [{"word": "open", "subs": ["pull"]}],
  "start": ["s:lamp=out", "s:door =shut"],
  "game": {
    "open": {"drawer": ["It opens – 😀 %lamp%.", "c:look"], "": "Open what?"},
    "light": {"lamp": "s:lamp=lit"},
    "*staus*": {"*if*": "lamp=lit"},
    "*status*": {"*if*": "lamp=lit", "look": "The lamp burns."},
    "look": "Dark."
  }
}
)";

// A text that is not valid JSON fails the test without stopping it; the caller goes on with
// whatever value the reader left.
Json::Value parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  Json::Value value;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors))
      << errors << " in " << text;
  return value;
}

std::string show(const Json::Value& value) {
  // An empty indentation writes the value on one line. That keeps failure messages short, and lets
  // opened embed a text as a single JSON string literal with its quotes and newlines escaped.
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// True when actual holds expected: each member of an expected object (other
// members may be there too), each element of an expected array (no more, no
// fewer), each other value equal.
bool holds(const Json::Value& actual, const Json::Value& expected) {
  // Objects are matched member by member, recursively. For example, expected {"id": 1} holds in
  // {"jsonrpc": "2.0", "id": 1, "result": {...}}, and {} holds in any object at all.
  if (expected.isObject()) {
    if (!actual.isObject()) return false;
    for (const std::string& name : expected.getMemberNames()) {
      if (!actual.isMember(name) || !holds(actual[name], expected[name])) return false;
    }
    return true;
  }
  // Arrays must match in length, so an expected [{"newText": "x"}, {}, {}, {}] checks that there
  // are exactly four edits and the contents of only the first.
  if (expected.isArray()) {
    if (!actual.isArray() || actual.size() != expected.size()) return false;
    for (Json::ArrayIndex i = 0; i < expected.size(); ++i) {
      if (!holds(actual[i], expected[i])) return false;
    }
    return true;
  }
  // The same number may be held as a signed or an unsigned one.
  if (expected.isNumeric() && actual.isNumeric()) return actual.asDouble() == expected.asDouble();
  // Strings, booleans and null are compared exactly, so an expected null holds only where the
  // server sent null.
  return actual == expected;
}

// One message from the client, and what the server sends back before the
// next, as JSON texts that the messages sent must hold, in order.
struct Step {
  // The raw body given to receive. It need not be JSON at all, as in the session of bad messages.
  std::string send;
  // One text per message sent, in the order sent; an empty list means the server must send nothing
  // for this step.
  std::vector<std::string> expect;
};

struct Session {
  // Shown by PrintTo and used to build each instance's test name.
  const char* name;
  std::vector<Step> steps;
  int exitStatus;  // -1: no exit notification in the session
};

// A request whose id is the JSON text id.
std::string request(const std::string& id, const std::string& method, const std::string& params) {
  // Both the id and the params are spliced in as raw JSON text, so R"("a")" gives a string id, 7 a
  // number, and "null" null params.
  return R"({"jsonrpc": "2.0", "id": )" + id + R"(, "method": ")" + method + R"(", "params": )" +
         params + "}";
}

// Turns a number into the id's JSON text.
std::string request(int id, const std::string& method, const std::string& params) {
  return request(std::to_string(id), method, params);
}

// Carries no id, so the server must send no response to it.
std::string notification(const std::string& method, const std::string& params) {
  return R"({"jsonrpc": "2.0", "method": ")" + method + R"(", "params": )" + params + "}";
}

std::string at(int line, int character) {
  return R"({"textDocument": {"uri": "file:///game.json"}, "position": {"line": )" +
         std::to_string(line) + R"(, "character": )" + std::to_string(character) + "}}";
}

std::string renameAt(int line, int character, const std::string& name) {
  std::string params = at(line, character);
  params.pop_back();
  return params + R"(, "newName": ")" + name + "\"}";
}

// Both ends lie on one line and the end is exclusive. For example, range(4, 13, 21) covers the
// eight characters of "drawer" together with its quotes.
std::string range(int line, int from, int to) {
  return R"({"start": {"line": )" + std::to_string(line) + R"(, "character": )" +
         std::to_string(from) + R"(}, "end": {"line": )" + std::to_string(line) +
         R"(, "character": )" + std::to_string(to) + "}}";
}

// A location in the one document every session uses.
std::string location(int line, int from, int to) {
  return R"({"uri": "file:///game.json", "range": )" + range(line, from, to) + "}";
}

std::string opened(const std::string& text) {
  // Wrapping the text in a Json::Value and writing it escapes the text's quotes and newlines.
  // Opening always uses version 1, which is the version that kGameFindings carries.
  Json::Value value(text);
  return notification("textDocument/didOpen",
                      R"({"textDocument": {"uri": "file:///game.json", "languageId": "json",
                          "version": 1, "text": )" +
                          show(value) + "}}");
}

std::string diagnostics(int version, const std::string& list) {
  // The list is spliced in raw; its elements usually name only a code or a range, which holds
  // matches against the full findings.
  return R"({"method": "textDocument/publishDiagnostics", "params": {"uri": "file:///game.json",
            "version": )" +
         std::to_string(version) + R"(, "diagnostics": )" + list + "}}";
}

// The findings of kGame as it is opened.
const std::string kGameFindings = diagnostics(1, R"([
  {"code": "stray-blank", "severity": 2, "source": "thicket", "range": )" +
                                                     range(2, 26, 40) + R"(},
  {"code": "unread-variable", "severity": 2, "source": "thicket", "range": )" +
                                                     range(2, 26, 40) + R"(},
  {"code": "unknown-reserved-word", "severity": 2, "source": "thicket", "range": )" +
                                                     range(6, 4, 13) + R"(}
])");

// Initialized, with kGame open.
std::vector<Step> withGame(std::vector<Step> steps) {
  // The opening steps of each session built on kGame. Initialize must report hoverProvider,
  // initialized gets no answer, and opening kGame publishes its three findings.
  std::vector<Step> all{
      {request(1, "initialize", R"({"capabilities": {}})"),
       {R"({"id": 1, "result": {"capabilities": {"hoverProvider": true}}})"}},
      {notification("initialized", "{}"), {}},
      {opened(kGame), {kGameFindings}},
  };
  // The caller's steps run only after the game is open, so their request ids start at 2.
  all.insert(all.end(), steps.begin(), steps.end());
  return all;
}

std::string error(const char* id, int code) {
  // Only the code is expected, so the message text is left unchecked. An id of "null" stands for
  // messages whose id could not be read or was refused.
  return std::string(R"({"jsonrpc": "2.0", "id": )") + id + R"(, "error": {"code": )" +
         std::to_string(code) + "}}";
}

// Each session starts from a new server. ShutdownThenExit ends with status 0 and
// ExitWithoutShutdown with 1. BadMessages shows that an id of 1.5 is refused under a null id,
// while a client response such as {"id": 5, "result": null} gets no answer. BeforeInitialize shows
// that a didOpen before initialize publishes nothing.
const Session kSessions[] = {
    {"ShutdownThenExit",
     {{request(1, "initialize", "{}"),
       {R"({"id": 1, "result": {"serverInfo": {"name": "thicket-lsp"}}})"}},
      {request(2, "shutdown", "null"), {R"({"id": 2, "result": null})"}},
      {request(3, "textDocument/hover", at(0, 0)), {error("3", kInvalidRequest)}},
      {notification("exit", "null"), {}}},
     0},
    {"ExitWithoutShutdown",
     {{request(1, "initialize", "{}"), {R"({"id": 1})"}}, {notification("exit", "{}"), {}}},
     1},
    {"BeforeInitialize",
     {{request(R"("a")", "textDocument/hover", at(0, 0)), {error(R"("a")", kServerNotInitialized)}},
      {opened(kGame), {}},
      {request(1, "initialize", "{}"), {R"({"id": 1})"}},
      {request(2, "initialize", "{}"), {error("2", kInvalidRequest)}}},
     -1},
    {"BadMessages",
     {{"{", {error("null", kParseError)}},
      {"[1, 2]", {error("null", kInvalidRequest)}},
      {R"({"jsonrpc": "2.0", "id": 7})", {error("7", kInvalidRequest)}},
      {R"({"jsonrpc": "2.0", "id": [1], "method": "shutdown"})", {error("null", kInvalidRequest)}},
      {R"({"jsonrpc": "2.0", "id": 1.5, "method": "shutdown"})",
       {R"({"id": null, "error": {"code": -32600,
                                  "message": "\"id\" must be an integer or a string"}})"}},
      {R"({"jsonrpc": "2.0", "id": 5, "result": null})", {}},
      {request(1, "initialize", "{}"), {R"({"id": 1})"}},
      {request(2, "workspace/symbol", "{}"), {error("2", kMethodNotFound)}},
      {notification("$/unknown", "{}"), {}},
      {request(3, "textDocument/hover", R"({"textDocument": {"uri": 3}})"),
       {error("3", kInvalidParams)}},
      {request(4, "textDocument/hover", R"({"textDocument": {"uri": "file:///elsewhere.json"},
                                            "position": {"line": 0, "character": 0}})"),
       {error("4", kInvalidParams)}},
      {request(5, "textDocument/hover",
               R"({"textDocument": {"uri": "file:///x"}, "position": {"line": -1}})"),
       {error("5", kInvalidParams)}}},
     -1},
    {"LoadErrorAtItsPlace",
     {{request(1, "initialize", "{}"), {R"({"id": 1})"}},
      {opened("{\n  \"synonyms\": [1,]\n}\n"),
       {diagnostics(
           1, R"([{"code": "load-error", "severity": 1, "range": )" + range(1, 17, 17) + "}]")}},
      {notification("textDocument/didClose", R"({"textDocument": {"uri": "file:///game.json"}})"),
       {R"({"method": "textDocument/publishDiagnostics",
           "params": {"uri": "file:///game.json", "diagnostics": []}})"}}},
     -1},
    {"OtherFindings",
     {{request(1, "initialize", "{}"), {R"({"id": 1})"}},
      {opened(R"({"synonyms": [], "start": "e;Bye", "game": {"look": "a", "look": "b"}})"),
       {diagnostics(1, R"([{"code": "near-directive", "range": )" + range(0, 26, 33) + R"(},
           {"code": "duplicate-key", "range": )" + range(0, 57, 63) + R"(,
            "relatedInformation": [{"location": )" + location(0, 44, 50) + R"(,
                                    "message": "line 1, column 45"}]}])")}},
      {request(2, "textDocument/codeAction",
               R"({"textDocument": {"uri": "file:///game.json"}, "range": )" + range(0, 0, 99) +
                   R"(, "context": {"diagnostics": []}})"),
       {R"({"id": 2, "result": [{"diagnostics": [{"code": "near-directive"}],
           "edit": {"changes": {"file:///game.json": [{"range": )" +
        range(0, 26, 33) + R"(, "newText": "\"e:Bye\""}]}}}]})"}},
      // A file that parses but does not load: its error at its start.
      {notification("textDocument/didChange",
                    R"({"textDocument": {"uri": "file:///game.json", "version": 2},
                        "contentChanges": [{"text": "{\"game\": {}}"}]})"),
       {diagnostics(2, R"([{"code": "load-error", "severity": 1, "range": )" + range(0, 0, 0) +
                           R"(, "message": "Synonyms must be an array."}])")}},
      {request(3, "textDocument/hover", at(0, 3)), {R"({"id": 3, "result": null})"}}},
     -1},
    {"CommandUnderAnOverlay",
     {{request(1, "initialize", "{}"), {R"({"id": 1})"}},
      {opened(R"({"synonyms": [], "game": {"look": "Nothing.", "*status*": [{"*if*": "room=hall", "wait": "c:look", "look": "A hall."}, {"*if*": "room=yard", "look": "A yard."}]}, "start": ["s:room=yard", "s:room=hall"]})"),
       {diagnostics(1, "[]")}},
      {request(2, "textDocument/hover", at(0, 90)),
       {R"({"id": 2, "result": {"contents": {"value": "**c:** `look`\n\n- with no overlay active: runs `game/look`\n- with its own overlays active (`room=hall`): runs `game/[room=hall]/look`\n- while `room=hall`: runs `game/[room=hall]/look`\n- while `room=yard`: runs `game/[room=yard]/look`\n"}}})"}},
      {request(3, "textDocument/definition", at(0, 90)),
       {R"({"id": 3, "result": [)" + location(0, 99, 105) + "]}"}}},
     -1},
    {"IncrementalAndFullChanges",
     withGame({
         // "s:door =shut" loses its blank: its two findings go.
         {notification("textDocument/didChange",
                       R"({"textDocument": {"uri": "file:///game.json", "version": 2},
                           "contentChanges": [{"range": )" +
                           range(2, 33, 34) + R"(, "text": ""}]})"),
          {diagnostics(2, R"([{"code": "unread-variable"}, {"code": "unknown-reserved-word"}])")}},
         // Text after the four-byte character: positions count UTF-16 units.
         {notification("textDocument/didChange",
                       R"({"textDocument": {"uri": "file:///game.json", "version": 3},
                           "contentChanges": [{"range": )" +
                           range(4, 40, 44) + R"(, "text": "door"}]})"),
          {diagnostics(3, R"([{"code": "unknown-reserved-word"}])")}},
         {request(2, "textDocument/hover", at(4, 41)),
          {R"({"id": 2, "result": {"range": )" + range(4, 40, 44) + "}}"}},
         // A lone surrogate typed before "%door%" counts one code unit, as
         // the replacement character that stands for it.
         {notification("textDocument/didChange",
                       R"({"textDocument": {"uri": "file:///game.json", "version": 4},
                           "contentChanges": [{"range": )" +
                           range(4, 39, 39) + R"(, "text": "\ud800"}]})"),
          {diagnostics(4, R"([{"code": "unknown-reserved-word"}])")}},
         {request(3, "textDocument/hover", at(4, 42)),
          {R"({"id": 3, "result": {"range": )" + range(4, 41, 45) + "}}"}},
         {notification("textDocument/didChange",
                       R"({"textDocument": {"uri": "file:///game.json", "version": 5},
                           "contentChanges": [{"text": "{\"synonyms\": []}"}]})"),
          {diagnostics(5, "[]")}},
     }),
     -1},
    {"HoverOnKeyVariableAndCommand",
     withGame({
         {request(2, "textDocument/hover", at(4, 15)),
          {R"({"id": 2, "result": {"contents": {"kind": "markdown", "value":
              "**`game/open/drawer`**\n\nTyped as:\n- `open drawer`\n- `pull drawer`\n\nAlways active.\n"},
              "range": )" +
           range(4, 13, 21) + "}}"}},
         {request(3, "textDocument/hover", at(7, 33)),
          {R"({"id": 3, "result": {"contents": {"value":
              "**variable** `lamp`\n\nSet by:\n- line 3: `s:lamp=out` in `start`\n- line 6: `s:lamp=lit` in `game/light/lamp`\n\nTested by:\n- line 8: `lamp=lit`\n\nValues it can hold: `lit`, `out`\n"}}})"}},
         {request(4, "textDocument/hover", at(4, 52)),
          {R"({"id": 4, "result": {"contents": {"value":
              "**c:** `look`\n\n- with no overlay active: runs `game/look`\n- while `lamp=lit`: runs `game/[lamp=lit]/look`\n"}}})"}},
         {request(5, "textDocument/hover", at(0, 0)), {R"({"id": 5, "result": null})"}},
     }),
     -1},
    {"DefinitionAndReferences",
     withGame({
         {request(2, "textDocument/definition", at(4, 41)),
          {R"({"id": 2, "result": [)" + location(2, 15, 19) + "," + location(5, 25, 29) + "]}"}},
         {request(3, "textDocument/definition", at(4, 52)),
          {R"({"id": 3, "result": [)" + location(8, 4, 10) + "]}"}},
         // From the value of a condition: the s: that gives it; every place
         // that sets or tests it.
         {request(5, "textDocument/definition", at(7, 32)),
          {R"({"id": 5, "result": [)" + location(5, 25, 29) + "]}"}},
         {request(6, "textDocument/references", at(7, 32)),
          {R"({"id": 6, "result": [)" + location(5, 22, 34) + "," + location(7, 25, 35) + "]}"}},
         {request(4, "textDocument/references", at(7, 27)),
          {R"({"id": 4, "result": [)" + location(2, 15, 19) + "," + location(4, 40, 44) + "," +
           location(5, 25, 29) + "," + location(7, 26, 30) + "]}"}},
     }),
     -1},
    {"Completion",
     withGame({
         {request(2, "textDocument/completion", at(4, 41)),
          {R"({"id": 2, "result": [{"label": "door ", "kind": 6}, {"label": "lamp", "kind": 6}]})"}},
         {request(3, "textDocument/completion", at(7, 31)),
          {R"({"id": 3, "result": [{"label": "lit", "kind": 12}, {"label": "out", "kind": 12}]})"}},
         {request(4, "textDocument/completion", at(7, 6)),
          {R"({"id": 4, "result": [{"label": "*status*"}, {"label": "*if*"}]})"}},
         {request(5, "textDocument/completion", at(8, 13)),
          {R"({"id": 5, "result": [{"label": "s:"}, {"label": "p:"}, {"label": "c:"}, {"label": "e:"}]})"}},
         {request(6, "textDocument/completion", at(0, 0)), {R"({"id": 6, "result": []})"}},
         // "Dark." becomes "Dark% with its string left open: the names come
         // from the last text that loaded.
         {notification("textDocument/didChange",
                       R"({"textDocument": {"uri": "file:///game.json", "version": 2},
                           "contentChanges": [{"range": )" +
                           range(8, 17, 19) + R"(, "text": "%"}]})"),
          {diagnostics(2, R"([{"code": "load-error"}])")}},
         {request(7, "textDocument/completion", at(8, 18)),
          {R"({"id": 7, "result": [{"label": "door "}, {"label": "lamp"}]})"}},
     }),
     -1},
    {"DocumentSymbols",
     withGame({
         {request(2, "textDocument/documentSymbol",
                  R"({"textDocument": {"uri": "file:///game.json"}})"),
          {R"({"id": 2, "result": [
              {"name": "start", "kind": 24},
              {"name": "open", "kind": 12, "children": [{"name": "drawer"}, {"name": "\"\"", "detail": "the default"}]},
              {"name": "light", "children": [{"name": "lamp", "kind": 8}]},
              {"name": "*staus*"},
              {"name": "[lamp=lit]", "kind": 3, "selectionRange": )" +
           range(7, 25, 35) + R"(,
               "children": [{"name": "look"}]},
              {"name": "look"}]})"}},
     }),
     -1},
    {"Rename",
     withGame({
         {request(2, "textDocument/rename", renameAt(4, 41, "oil")),
          {R"({"id": 2, "result": {"changes": {"file:///game.json": [
              {"range": )" +
           range(2, 15, 19) + R"(, "newText": "oil"},
              {"range": )" +
           range(4, 40, 44) + R"(, "newText": "oil"},
              {"range": )" +
           range(5, 25, 29) + R"(, "newText": "oil"},
              {"range": )" +
           range(7, 26, 30) + R"(, "newText": "oil"}]}}})"}},
         {request(3, "textDocument/rename", renameAt(4, 41, "door ")),
          {error("3", kRequestFailed)}},
         {request(4, "textDocument/rename", renameAt(4, 41, "a=b")), {error("4", kRequestFailed)}},
         {request(5, "textDocument/rename", renameAt(8, 4, "x")), {error("5", kRequestFailed)}},
         // Blanks at the ends of a name: refused as the checker warns of them.
         {request(6, "textDocument/rename", renameAt(4, 41, " oil")),
          {R"({"id": 6, "error": {"code": -32803, "message":
              "the name \" oil\" starts with a blank; blanks belong to the names and values they touch"}})"}},
         {request(7, "textDocument/rename", renameAt(4, 41, "oil ")),
          {R"({"id": 7, "error": {"code": -32803, "message":
              "the name \"oil \" ends with a blank; blanks belong to the names and values they touch"}})"}},
         // A lone surrogate, or a high one followed by no low one, is no
         // character: refused under the request's id. A pair is one.
         {request(8, "textDocument/rename", renameAt(4, 41, "\\ud800")),
          {R"({"id": 8, "error": {"code": -32602, "message": "a string holds the lone surrogate \\ud800: a high surrogate (\\ud800 to \\udbff) must be followed by a low one (\\udc00 to \\udfff), and a low one must follow a high one"}})"}},
         {request(9, "textDocument/rename", renameAt(4, 41, "\\ud800\\u0041")),
          {error("9", kInvalidParams)}},
         {request(10, "textDocument/rename", renameAt(4, 41, "a\\udc00")),
          {error("10", kInvalidParams)}},
         {request(11, "textDocument/rename", renameAt(4, 41, "\\ud83d\\ude00")),
          {R"({"id": 11, "result": {"changes": {"file:///game.json": [{"newText": "😀"}, {}, {}, {}]}}})"}},
     }),
     -1},
    {"CodeActions",
     withGame({
         {request(2, "textDocument/codeAction",
                  R"({"textDocument": {"uri": "file:///game.json"}, "range": )" + range(6, 5, 5) +
                      R"(, "context": {"diagnostics": []}})"),
          {R"({"id": 2, "result": [{"kind": "quickfix", "diagnostics": [{"code": "unknown-reserved-word"}],
              "edit": {"changes": {"file:///game.json": [{"range": )" +
           range(6, 4, 13) + R"(, "newText": "\"*status*\""}]}}}]})"}},
         {request(3, "textDocument/codeAction",
                  R"({"textDocument": {"uri": "file:///game.json"}, "range": )" + range(2, 30, 30) +
                      R"(, "context": {"diagnostics": []}})"),
          {R"({"id": 3, "result": [{"diagnostics": [{"code": "stray-blank"}],
              "edit": {"changes": {"file:///game.json": [{"range": )" +
           range(2, 26, 40) + R"(, "newText": "\"s:door=shut\""}]}}}]})"}},
     }),
     -1},
    // A misspelt variable: the fix respells it where it stands, in a
    // reference, a condition or an s:.
    {"RespellVariable",
     {{request(1, "initialize", R"({"capabilities": {}})"), {R"({"id": 1})"}},
      {notification("initialized", "{}"), {}},
      {opened(R"({"synonyms": [], "start": "s:lamp=lit", "game": {
  "look": "%lmap% and %a%lmap%",
  "*status*": {"*if*": "lmap=lit", "wave": "s:colour=red", "paint": "%color%"}
}}
)"),
       // What is wrong leads, the member it stands in after it.
       {R"x({"method": "textDocument/publishDiagnostics", "params": {"diagnostics": [{"message":
           "the variable \"lamp\" is set, but nothing reads it; did you mean \"lmap\", read at line 3, column 24? (start)"},
           {}, {}, {}, {}, {}]}})x"}},
      {request(2, "textDocument/codeAction",
               R"({"textDocument": {"uri": "file:///game.json"}, "range": )" + range(1, 10, 10) +
                   R"(, "context": {"diagnostics": []}})"),
       {R"({"id": 2, "result": [{"kind": "quickfix", "edit": {"changes": {"file:///game.json":
           [{"range": )" + range(1, 10, 31) + R"(, "newText": "\"%lamp% and %a%lmap%\""}]}}}]})"}},
      {request(3, "textDocument/codeAction",
               R"({"textDocument": {"uri": "file:///game.json"}, "range": )" + range(2, 24, 24) +
                   R"(, "context": {"diagnostics": []}})"),
       {R"({"id": 3, "result": [{"edit": {"changes": {"file:///game.json":
           [{"range": )" + range(2, 23, 33) + R"(, "newText": "\"lamp=lit\""}]}}}]})"}},
      {request(4, "textDocument/codeAction",
               R"({"textDocument": {"uri": "file:///game.json"}, "range": )" + range(2, 44, 44) +
                   R"(, "context": {"diagnostics": []}})"),
       {R"({"id": 4, "result": [{"edit": {"changes": {"file:///game.json":
           [{"range": )" + range(2, 43, 57) + R"(, "newText": "\"s:color=red\""}]}}}]})"}}},
     -1},
};

// Lets googletest print a parameter as the session's name, not as the bytes of the struct.
void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

// Counts the worker's word that a result is ready, and waits for it.
class Signals {
 public:
  // Called on the worker's thread, as the callback TestServer gives to CheckWorker. Counting under
  // the mutex means a waiter cannot miss a signal between testing its predicate and going to
  // sleep.
  void signal() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    changed_.notify_all();
  }

  // Waits for a word after those waited for; false after a minute without
  // one, which is a hang, not slowness.
  bool wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate compares counts rather than waiting for a fresh notify, so a signal given
    // before wait was called still counts. Several signals fold into one wakeup: after two
    // signals, wait returns at once with seen_ at 2, and the next wait blocks until a third
    // signal.
    const bool got =
        changed_.wait_for(lock, std::chrono::minutes(1), [this] { return count_ > seen_; });
    // Updated on a timeout too, where count_ has not moved, so the value left is the same.
    seen_ = count_;
    return got;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Signals given so far, by any number of checks.
  std::size_t count_ = 0;
  // The count the last wait returned at.
  std::size_t seen_ = 0;
};

// How a session's checks run: inside publishPending, or on a worker whose
// findings the test waits for after each message.
enum class Checks { kInline, kOnAWorker };

// A server and, when its checks run on a worker, the means to wait for them.
class TestServer {
 public:
  // run defaults to the real check; the Gate tests pass their own. sent must outlive the server,
  // because every message the server sends is appended to it.
  TestServer(Checks checks, std::vector<Json::Value>* sent,
             CheckWorker::Run run = runCheck) {
    const auto send = [sent](const Json::Value& message) { sent->push_back(message); };
    // Without a worker, worker_ stays null, so settle publishes just once.
    if (checks == Checks::kInline) {
      server_ = std::make_unique<LspServer>(send);
      return;
    }
    // The callback reaches signals_ through this, so a TestServer must stay where it was built
    // while its worker lives.
    auto worker = std::make_unique<CheckWorker>([this] { signals_.signal(); }, std::move(run));
    // Kept before ownership moves into the server, and used only to ask whether the worker is
    // idle.
    worker_ = worker.get();
    server_ = std::make_unique<LspServer>(send, std::move(worker));
  }

  // Lets a test reach the server itself, as server->receive(...).
  LspServer& operator*() { return *server_; }
  LspServer* operator->() { return server_.get(); }

  // Publishes, then while the worker works waits for its results and
  // publishes them: all findings are out when it returns.
  void settle() {
    // The first call publishes what is ready and hands the changed documents to the worker, or
    // checks them here when there is none.
    server_->publishPending();
    // The worker can finish one check and be handed the next inside publishPending, so the loop
    // runs until idle() is true rather than for a fixed number of signals.
    while (worker_ != nullptr && !worker_->idle()) {
      // ASSERT_TRUE leaves settle on a timeout; the test fails instead of hanging.
      ASSERT_TRUE(signals_.wait()) << "the worker gave no result for a minute";
      server_->publishPending();
    }
  }

 private:
  // Declared before server_, so it is destroyed after it. The server's destructor joins the
  // worker, and a check finishing in that join can still signal.
  Signals signals_;
  // A raw pointer, and not owning.
  CheckWorker* worker_ = nullptr;  // owned by the server
  std::unique_ptr<LspServer> server_;
};

// Each instance is a session paired with the way its checks run.
class SessionTest : public testing::TestWithParam<std::tuple<Session, Checks>> {};

TEST_P(SessionTest, AnswersEachMessage) {
  const Session& session = std::get<0>(GetParam());
  std::vector<Json::Value> sent;
  TestServer server(std::get<1>(GetParam()), &sent);
  for (const Step& step : session.steps) {
    // Cleared for each step, so that only the messages this step caused are compared.
    sent.clear();
    server->receive(step.send);
    // Without settle, findings computed on the worker would arrive during a later step, and the
    // counts would not line up.
    server.settle();
    // A wrong count stops the session, since later steps rely on the state earlier ones built.
    ASSERT_EQ(sent.size(), step.expect.size()) << "after " << step.send;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_TRUE(holds(sent[i], parse(step.expect[i])))
          << "after " << step.send << "\nsent " << show(sent[i]) << "\nexpected " << step.expect[i];
    }
  }
  // An exitStatus of -1 means the session never exits, so exited() must still be false at its end.
  if (session.exitStatus >= 0) {
    EXPECT_TRUE(server->exited());
    EXPECT_EQ(server->exitStatus(), session.exitStatus);
  } else {
    EXPECT_FALSE(server->exited());
  }
}

// Combine runs every session both inline and on a worker, for example Rename and RenameOnAWorker.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionTest,
    testing::Combine(testing::ValuesIn(kSessions),
                     testing::Values(Checks::kInline, Checks::kOnAWorker)),
    [](const testing::TestParamInfo<std::tuple<Session, Checks>>& info) {
      // The inline run keeps the session's bare name; the run on a worker adds a suffix.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Checks::kInline ? "" : "OnAWorker");
    });

// A document longer than a game file may be gets one finding in place of
// its text, which is not kept, until a whole new text comes.
TEST(ServerTest, ADocumentPastTheSizeOfGameFiles) {
  std::vector<Json::Value> sent;
  // Inline checks: a single publishPending both checks and publishes.
  LspServer server([&](const Json::Value& message) { sent.push_back(message); });
  server.receive(request(1, "initialize", "{}"));
  // The wrapper adds 29 bytes to the kMaxGameFileBytes - 40 letters, so the opened text is 11
  // bytes under the limit. The 30 letters inserted next put it 19 bytes past the limit.
  const std::string tooLong = R"({"synonyms": [], "start": ")" +
                              std::string(kMaxGameFileBytes - 40, 'x') + R"("})";
  // No publishPending follows the open, so the first check runs after the change and its findings
  // carry version 2.
  server.receive(opened(tooLong));
  // A change that takes it past the size, then one in pieces that cannot mend it.
  for (const char* text : {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", ""}) {
    // Character 30 falls inside the run of x's, which begins at character 27. The second pass
    // inserts nothing, yet it still gets the load error, because the text it would apply to is no
    // longer held.
    server.receive(notification("textDocument/didChange",
                                R"({"textDocument": {"uri": "file:///game.json", "version": 2},
                                    "contentChanges": [{"range": )" +
                                    range(0, 30, 30) + R"(, "text": ")" + text + R"("}]})"));
    sent.clear();
    server.publishPending();
    // One finding at the start of the document, in place of anything the checker could say about
    // text it no longer has.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(holds(sent[0], parse(diagnostics(2, R"([{"code": "load-error", "range": )" +
                                                        range(0, 0, 0) + "}]"))))
        << show(sent[0]);
  }
  // A change without a range replaces the whole text; that is what brings the document back.
  server.receive(notification("textDocument/didChange",
                              R"({"textDocument": {"uri": "file:///game.json", "version": 3},
                                  "contentChanges": [{"text": "{\"synonyms\": []}"}]})"));
  sent.clear();
  server.publishPending();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(holds(sent[0], parse(diagnostics(3, "[]")))) << show(sent[0]);
}

// Checks that wait for the test's word before they run; the texts they
// were given.
class Gate {
 public:
  // Runs on the worker's thread. It records the text that the job carries, from its loaded game
  // when there is one, and otherwise the raw text. It wakes begun and then blocks until open.
  CheckResult run(const CheckJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    texts_.push_back(job.game != nullptr ? job.game->text() : job.text);
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    // Unlocked before the check, so that begun and texts are not held up while it runs.
    lock.unlock();
    // Once open, the gate stays open, so later checks go straight through to the real check.
    return runCheck(job);
  }

  void open() {
    // Wakes the waiting check and any begun waiters alike, since both use the one condition
    // variable.
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  // Waits until count checks have begun; false after a minute, a hang.
  bool begun(std::size_t count) {
    // Counts the checks handed to run, finished or not.
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1),
                             [this, count] { return texts_.size() >= count; });
  }

  std::vector<std::string> texts() {
    // Returns a copy, since the worker may still append.
    const std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::vector<std::string> texts_;
};

std::string changeAt(int version, const std::string& range, const std::string& text) {
  // An incremental change; the text goes in unescaped, as in changeAt(3, range(4, 40, 44),
  // "door").
  return notification("textDocument/didChange",
                      R"({"textDocument": {"uri": "file:///game.json", "version": )" +
                          std::to_string(version) + R"(}, "contentChanges": [{"range": )" + range +
                          R"(, "text": ")" + text + R"("}]})");
}

std::string codeActionAt(int id, const std::string& range) {
  // An empty context, so the server must find the findings at the range by itself.
  return request(id, "textDocument/codeAction",
                 R"({"textDocument": {"uri": "file:///game.json"}, "range": )" + range +
                     R"(, "context": {"diagnostics": []}})");
}

// Responses to requests can be interleaved with publications, so tests pick out the publications
// alone before counting them.
std::vector<Json::Value> findingsIn(const std::vector<Json::Value>& sent) {
  std::vector<Json::Value> findings;
  for (const Json::Value& message : sent) {
    if (message["method"] == "textDocument/publishDiagnostics") findings.push_back(message);
  }
  return findings;
}

// While a check runs, requests are answered from the text they were sent
// for; the changes that come meanwhile are checked once, at the last, and
// the findings of the text that was being checked are never sent.
TEST(ServerTest, RequestsAreAnsweredWhileACheckRuns) {
  // Declared before the gate and the server, so both the log and the gate outlive the worker's
  // join in the server's destructor.
  std::vector<Json::Value> sent;
  Gate gate;
  TestServer server(Checks::kOnAWorker, &sent,
                    [&gate](const CheckJob& job) { return gate.run(job); });
  server->receive(request(1, "initialize", "{}"));
  server->receive(opened(kGame));
  // Hands kGame to the worker. begun then ensures that every step below happens while that check
  // is held.
  server->publishPending();
  ASSERT_TRUE(gate.begun(1));
  const std::pair<std::string, std::string> answers[] = {
      {request(2, "textDocument/hover", at(4, 15)),
       R"({"id": 2, "result": {"range": )" + range(4, 13, 21) + "}}"},
      {changeAt(2, range(2, 33, 34), ""), ""},
      {changeAt(3, range(4, 40, 44), "door"), ""},
      // No findings of this text yet, and older ones stand elsewhere.
      {codeActionAt(3, range(6, 5, 5)), R"({"id": 3, "result": []})"},
      {request(4, "textDocument/hover", at(4, 41)),
       R"({"id": 4, "result": {"range": )" + range(4, 40, 44) + "}}"},
  };
  for (const auto& [message, answer] : answers) {
    sent.clear();
    server->receive(message);
    // With the worker busy, publishPending has nothing ready and starts no check, so each change
    // sends nothing and each request sends only its answer.
    server->publishPending();
    // Each message must send exactly its one answer, or nothing at all for a change.
    ASSERT_EQ(sent.size(), answer.empty() ? 0u : 1u) << "after " << message;
    if (!answer.empty()) {
      EXPECT_TRUE(holds(sent[0], parse(answer))) << show(sent[0]);
    }
  }
  sent.clear();
  // The held check now finishes on a text that is no longer the document's, so its findings are
  // dropped. The worker is then given the latest text, once.
  gate.open();
  // Answered while the worker may be reading the same game.
  server->receive(request(5, "textDocument/hover", at(4, 52)));
  // Loops until the check of the last text has been published.
  server.settle();
  const std::vector<Json::Value> findings = findingsIn(sent);
  // A single publication, at version 3: none for version 1 and none for the version 2 that was
  // never checked.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_TRUE(holds(findings[0], parse(diagnostics(3, R"([{"code": "unknown-reserved-word"}])"))))
      << show(findings[0]);
  // Builds the text with both changes applied, which is what the second check must have been
  // given.
  std::string last = kGame;
  last.replace(last.find("door =shut"), 10, "door=shut");
  last.replace(last.find("%lamp%"), 6, "%door%");
  const std::vector<std::string> texts = gate.texts();
  // Exactly two checks: the text first opened and the final one, with nothing for version 2.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], kGame);
  EXPECT_EQ(texts[1], last);
  sent.clear();
  // Answered inside receive, with no publishPending, from the version 3 findings that settle
  // published.
  server->receive(codeActionAt(6, range(6, 5, 5)));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(holds(sent[0], parse(R"({"id": 6, "result": [{"kind": "quickfix"}]})")))
      << show(sent[0]);
}

// A document closed and opened again while its first text is checked gets
// the findings of its new text alone; a server ended during a check waits
// for it.
TEST(ServerTest, ADocumentClosedWhileChecked) {
  std::vector<Json::Value> sent;
  Gate gate;
  // Declared after the gate, so the server and its worker go first and the gate outlives the join.
  TestServer server(Checks::kOnAWorker, &sent,
                    [&gate](const CheckJob& job) { return gate.run(job); });
  server->receive(request(1, "initialize", "{}"));
  server->receive(opened(kGame));
  server->publishPending();
  // Everything below happens while the check of the first open is held.
  ASSERT_TRUE(gate.begun(1));
  server->receive(
      notification("textDocument/didClose", R"({"textDocument": {"uri": "file:///game.json"}})"));
  // Reopened with the same text and version. Only the reopened document's findings may be
  // published, and the held check's findings must not be sent.
  server->receive(opened(kGame));
  sent.clear();
  gate.open();
  server.settle();
  const std::vector<Json::Value> findings = findingsIn(sent);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_TRUE(holds(findings[0], parse(kGameFindings))) << show(findings[0]);
  // The closed document's check still ran to its end; the reopened one was checked once more.
  EXPECT_EQ(gate.texts().size(), 2u);
  // Leaves a check possibly under way as the test ends. The server's destructor must wait for that
  // check before the gate and log go away.
  server->receive(changeAt(2, range(2, 33, 34), ""));
  server->publishPending();
}

}  // namespace

}  // namespace thicket::lsp
