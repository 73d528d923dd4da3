#include "lsp/server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "actions/play_game.h"
#include "check/authoring.h"
#include "check/checker.h"
#include "check/finding.h"
#include "game/game.h"
#include "game/game_file.h"
#include "lsp/framing.h"
#include "lsp/game_index.h"
#include "match/matcher.h"
#include "vars/condition.h"
#include "vars/variable_table.h"
#include "version.h"

namespace {

// A request that cannot be answered: its error response.
struct RequestError {
  int code;
  std::string message;
};

constexpr char kSource[] = "thicket";
// Typed lines that a hover lists for one key.
constexpr std::size_t kHoverLines = 8;
// Places and values that a hover lists for one variable.
constexpr std::size_t kHoverPlaces = 10;

const Json::Value& member(const Json::Value& object, const char* key) {
  static const Json::Value kNull;
  if (!object.isObject()) return kNull;
  const Json::Value* found = object.find(key, key + std::strlen(key));
  return found != nullptr ? *found : kNull;
}

std::string stringMember(const Json::Value& object, const char* key) {
  const Json::Value& value = member(object, key);
  if (!value.isString()) throw RequestError{kInvalidParams, std::string("\"") + key + "\" must be a string"};
  return value.asString();
}

std::size_t countMember(const Json::Value& object, const char* key) {
  const Json::Value& value = member(object, key);
  if (!value.isUInt()) {
    throw RequestError{kInvalidParams, std::string("\"") + key + "\" must be a number of at least 0"};
  }
  return value.asUInt();
}

Position positionMember(const Json::Value& object, const char* key) {
  const Json::Value& position = member(object, key);
  return Position{countMember(position, "line"), countMember(position, "character")};
}

Json::Value toJson(Position position) {
  Json::Value value(Json::objectValue);
  value["line"] = static_cast<Json::UInt64>(position.line);
  value["character"] = static_cast<Json::UInt64>(position.character);
  return value;
}

Json::Value rangeOf(const TextDocument& text, std::size_t begin, std::size_t end) {
  Json::Value range(Json::objectValue);
  range["start"] = toJson(text.positionOf(begin));
  range["end"] = toJson(text.positionOf(end));
  return range;
}

Json::Value locationOf(const std::string& uri, const TextDocument& text, Span span) {
  Json::Value location(Json::objectValue);
  location["uri"] = uri;
  location["range"] = rangeOf(text, span.begin, span.end);
  return location;
}

Json::Value markdown(const std::string& text) {
  Json::Value content(Json::objectValue);
  content["kind"] = "markdown";
  content["value"] = text;
  return content;
}

// text in backticks, its own backticks and line ends shown as blanks.
std::string code(const std::string& text) {
  std::string shown = text;
  std::replace(shown.begin(), shown.end(), '`', '\'');
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  std::replace(shown.begin(), shown.end(), '\r', ' ');
  return "`" + (shown.empty() ? std::string(" ") : shown) + "`";
}

int severityOf(Severity severity) {
  switch (severity) {
    case Severity::kError: return 1;
    case Severity::kWarning: return 2;
    case Severity::kNote: return 3;
  }
  return 3;
}

// The end of what starts at offset and a finding points at: a string, quotes
// included, else the rest of the line's first word.
std::size_t findingEnd(const std::string& text, std::size_t offset) {
  DecodedString decoded;
  if (decodeString(text, offset, &decoded)) return decoded.end;
  std::size_t end = offset;
  while (end < text.size() && std::strchr(" \t\r\n,:]}", text[end]) == nullptr) ++end;
  return end == offset ? std::min(text.size(), offset + 1) : end;
}

// The quoted text after marker in message, as the checker quotes it; false
// when there is none or it was shortened.
bool quotedAfter(const std::string& message, const char* marker, std::string* text) {
  const std::size_t at = message.find(marker);
  if (at == std::string::npos) return false;
  const std::size_t open = at + std::strlen(marker);
  if (open >= message.size() || message[open] != '"') return false;
  DecodedString decoded;
  if (!decodeString(message, open, &decoded)) return false;
  if (message.compare(decoded.end, 2, " (") == 0) return false;  // "...": shortened
  *text = decoded.bytes;
  return true;
}

// Where a finding stands in text.
Span spanOf(const TextDocument& text, const Finding& finding) {
  if (finding.offset == kNoOffset) return Span{};
  return Span{finding.offset, findingEnd(text.text(), finding.offset)};
}

Json::Value diagnosticOf(const TextDocument& text, const Finding& finding) {
  Json::Value diagnostic(Json::objectValue);
  const Span span = spanOf(text, finding);
  diagnostic["range"] = rangeOf(text, span.begin, span.end);
  diagnostic["severity"] = severityOf(finding.severity);
  diagnostic["code"] = finding.code;
  diagnostic["source"] = kSource;
  diagnostic["message"] = finding.message;
  return diagnostic;
}

// The text that the checker suggests for the string a finding points at,
// when it suggests one: the word it meant, or the text without stray blanks.
bool suggestedText(const std::string& text, const Finding& finding, std::string* suggestion) {
  DecodedString written;
  if (finding.offset == kNoOffset || !decodeString(text, finding.offset, &written)) return false;
  std::string meant;
  if (finding.code == "stray-blank") return quotedAfter(finding.message, "so write ", suggestion);
  if (!quotedAfter(finding.message, "did you mean ", &meant)) return false;
  if (finding.code == "near-directive") {
    // Only the start of the text was almost a directive.
    const std::string_view near = nearDirective(written.bytes);
    if (near.empty()) return false;
    *suggestion = meant + written.bytes.substr(near.size());
  } else {
    *suggestion = meant;
  }
  return true;
}

std::string describeValues(const std::vector<const VariableUse*>& uses) {
  std::set<std::string> values;
  bool anything = false;
  for (const VariableUse* use : uses) {
    if (use->kind == VariableUse::Kind::kSet) {
      if (use->literal) {
        values.insert(use->value);
      } else {
        anything = true;
      }
    }
  }
  std::string out;
  std::size_t shown = 0;
  for (const std::string& value : values) {
    if (shown++ == kHoverPlaces) {
      out += ", ...";
      break;
    }
    out += (out.empty() ? "" : ", ") + code(value);
  }
  if (anything) out += std::string(out.empty() ? "" : ", and ") + "any value (asked of the player, or built from variables)";
  return out.empty() ? "none: no s: sets it" : out;
}

}  // namespace

// An open document, and what is known of its text when it loads as a game.
struct LspServer::Document {
  TextDocument text;
  Json::Value version;
  bool tooLong = false;
  bool published = false;

  // Made from the text when first asked for; dropped at each change.
  std::unique_ptr<Game> game;
  std::string loadError;
  bool checked = false;
  std::vector<Finding> findings;
  std::unique_ptr<GameIndex> index;

  void changed() {
    game.reset();
    index.reset();
    findings.clear();
    checked = false;
    published = false;
  }

  // The game, or null when the text does not load.
  const Game* loaded() {
    if (game == nullptr) {
      game = std::make_unique<Game>();
      loadError.clear();
      if (tooLong) {
        loadError = kErrorOpening;
      } else {
        game->loadBytes(text.text(), &loadError, Game::Text::kKeep);
      }
    }
    return loadError.empty() ? game.get() : nullptr;
  }

  const std::vector<Finding>& check() {
    if (!checked) {
      checked = true;
      if (const Game* game = loaded()) {
        findings = checkGame(game->text(), game->document(), game->synonyms());
      }
    }
    return findings;
  }

  const GameIndex* indexed() {
    const Game* game = loaded();
    if (game == nullptr) return nullptr;
    if (index == nullptr) index = std::make_unique<GameIndex>(*game);
    return index.get();
  }
};

LspServer::LspServer(Send send) : send_(std::move(send)) {}
LspServer::~LspServer() = default;

void LspServer::sendError(const Json::Value& id, int code, const std::string& message) {
  Json::Value response(Json::objectValue);
  response["jsonrpc"] = "2.0";
  response["id"] = id;
  response["error"]["code"] = code;
  response["error"]["message"] = message;
  send_(response);
}

void LspServer::refuseTooLarge() {
  sendError(Json::Value(), kInvalidRequest,
            "the message is longer than " + std::to_string(kMaxMessageBytes) + " bytes");
}

void LspServer::refuseHeader() {
  sendError(Json::Value(), kParseError, "the message header is malformed or has no Content-Length");
}

void LspServer::receive(std::string_view body) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = false;
  builder["failIfExtra"] = true;
  builder["rejectDupKeys"] = false;
  builder["allowSpecialFloats"] = false;
  builder["stackLimit"] = 200;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value message;
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(body.data(), body.data() + body.size(), &message, &errors);
  } catch (const std::exception&) {
    parsed = false;
  }
  if (!parsed) {
    sendError(Json::Value(), kParseError, "the message is not JSON");
    return;
  }
  dispatch(message);
}

void LspServer::dispatch(const Json::Value& message) {
  if (!message.isObject()) {
    sendError(Json::Value(), kInvalidRequest, "a message must be an object");
    return;
  }
  const Json::Value& id = member(message, "id");
  const Json::Value& method = member(message, "method");
  const bool hasId = message.isMember("id");
  if (!method.isString()) {
    // A response to the server: it sends no requests, so there is nothing to match.
    if (hasId && (message.isMember("result") || message.isMember("error"))) return;
    sendError(id.isString() || id.isIntegral() ? id : Json::Value(), kInvalidRequest,
              "a message must have a \"method\"");
    return;
  }
  const std::string name = method.asString();
  const Json::Value& params = member(message, "params");
  if (!hasId) {
    try {
      notification(name, params);
    } catch (const RequestError&) {
      // A notification gets no answer, not even an error.
    } catch (const std::bad_alloc&) {
    }
    return;
  }
  if (!id.isString() && !id.isIntegral()) {
    sendError(Json::Value(), kInvalidRequest, "\"id\" must be a number or a string");
    return;
  }
  try {
    Json::Value response(Json::objectValue);
    response["jsonrpc"] = "2.0";
    response["id"] = id;
    response["result"] = request(name, params);
    send_(response);
  } catch (const RequestError& error) {
    sendError(id, error.code, error.message);
  } catch (const std::bad_alloc&) {
    sendError(id, kInternalError, "out of memory");
  } catch (const std::exception& error) {
    sendError(id, kInternalError, error.what());
  }
}

Json::Value LspServer::request(const std::string& method, const Json::Value& params) {
  if (method == "initialize") {
    if (initialized_) throw RequestError{kInvalidRequest, "the server is already initialized"};
    initialized_ = true;
    return initialize();
  }
  if (!initialized_) throw RequestError{kServerNotInitialized, "the server is not initialized"};
  if (shutDown_) throw RequestError{kInvalidRequest, "the server is shut down"};
  if (method == "shutdown") {
    shutDown_ = true;
    return Json::Value();
  }
  if (method == "textDocument/hover") return hover(params);
  if (method == "textDocument/definition") return definition(params);
  if (method == "textDocument/references") return references(params);
  if (method == "textDocument/completion") return completion(params);
  if (method == "textDocument/documentSymbol") return documentSymbols(params);
  if (method == "textDocument/rename") return rename(params);
  if (method == "textDocument/codeAction") return codeActions(params);
  throw RequestError{kMethodNotFound, "no such method: " + method};
}

void LspServer::notification(const std::string& method, const Json::Value& params) {
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_ || shutDown_) return;
  if (method == "textDocument/didOpen") {
    didOpen(params);
  } else if (method == "textDocument/didChange") {
    didChange(params);
  } else if (method == "textDocument/didClose") {
    const std::string uri = stringMember(member(params, "textDocument"), "uri");
    if (documents_.erase(uri) != 0) {
      // Its findings go with it.
      Json::Value cleared(Json::objectValue);
      cleared["jsonrpc"] = "2.0";
      cleared["method"] = "textDocument/publishDiagnostics";
      cleared["params"]["uri"] = uri;
      cleared["params"]["diagnostics"] = Json::Value(Json::arrayValue);
      send_(cleared);
    }
  }
}

Json::Value LspServer::initialize() {
  Json::Value result(Json::objectValue);
  Json::Value& capabilities = result["capabilities"];
  capabilities["textDocumentSync"]["openClose"] = true;
  capabilities["textDocumentSync"]["change"] = 2;  // incremental
  capabilities["hoverProvider"] = true;
  capabilities["definitionProvider"] = true;
  capabilities["referencesProvider"] = true;
  capabilities["documentSymbolProvider"] = true;
  capabilities["renameProvider"] = true;
  capabilities["codeActionProvider"]["codeActionKinds"].append("quickfix");
  Json::Value& triggers = capabilities["completionProvider"]["triggerCharacters"];
  triggers.append("%");
  triggers.append("=");
  triggers.append("\"");
  result["serverInfo"]["name"] = "thicket-lsp";
  result["serverInfo"]["version"] = THICKET_VERSION;
  return result;
}

void LspServer::didOpen(const Json::Value& params) {
  const Json::Value& item = member(params, "textDocument");
  const std::string uri = stringMember(item, "uri");
  auto document = std::make_unique<Document>();
  std::string text = stringMember(item, "text");
  document->tooLong = text.size() > kMaxGameFileBytes;
  if (!document->tooLong) document->text = TextDocument(std::move(text));
  document->version = member(item, "version");
  documents_[uri] = std::move(document);
}

void LspServer::didChange(const Json::Value& params) {
  const Json::Value& item = member(params, "textDocument");
  const auto found = documents_.find(stringMember(item, "uri"));
  if (found == documents_.end()) return;
  Document& document = *found->second;
  const Json::Value& changes = member(params, "contentChanges");
  if (!changes.isArray()) throw RequestError{kInvalidParams, "\"contentChanges\" must be an array"};
  for (const Json::Value& change : changes) {
    const std::string text = stringMember(change, "text");
    const Json::Value& range = member(change, "range");
    if (range.isNull()) {
      document.tooLong = text.size() > kMaxGameFileBytes;
      document.text = TextDocument(document.tooLong ? std::string() : text);
    } else if (!document.tooLong) {
      const std::size_t begin = document.text.offsetOf(positionMember(range, "start"));
      const std::size_t end = document.text.offsetOf(positionMember(range, "end"));
      if (!document.text.replace(begin, std::max(begin, end), text, kMaxGameFileBytes)) {
        // Its text is lost: only a whole new text makes it whole again.
        document.tooLong = true;
        document.text = TextDocument();
      }
    }
  }
  document.version = member(item, "version");
  document.changed();
}

LspServer::Document& LspServer::documentOf(const Json::Value& params) {
  const std::string uri = stringMember(member(params, "textDocument"), "uri");
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw RequestError{kInvalidParams, "the document is not open: " + uri};
  return *found->second;
}

void LspServer::publishPending() {
  for (auto& entry : documents_) {
    if (!entry.second->published) publish(entry.first, *entry.second);
  }
}

void LspServer::publish(const std::string& uri, Document& document) {
  document.published = true;
  const TextDocument& text = document.text;
  Json::Value diagnostics(Json::arrayValue);
  const std::vector<Finding>& findings = document.check();
  if (!document.loadError.empty()) {
    // A syntax error names its place first of all, as "* Line N, Column M".
    std::size_t offset = 0;
    const std::size_t prefix = std::strlen(kSyntaxErrorPrefix);
    unsigned long line = 0;
    unsigned long column = 0;
    if (document.loadError.compare(0, prefix, kSyntaxErrorPrefix) == 0 &&
        std::sscanf(document.loadError.c_str() + prefix, "* Line %lu, Column %lu", &line, &column) == 2 &&
        line != 0 && column != 0) {
      const std::size_t start = text.offsetOf(Position{line - 1, 0});
      offset = std::min(text.offsetOf(Position{line, 0}), start + column - 1);
    }
    std::string message = document.tooLong
        ? "the file is longer than " + std::to_string(kMaxGameFileBytes) + " bytes, the most that thicket loads"
        : document.loadError;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    Json::Value diagnostic(Json::objectValue);
    diagnostic["range"] = rangeOf(text, offset, offset);
    diagnostic["severity"] = 1;
    diagnostic["code"] = "load-error";
    diagnostic["source"] = kSource;
    diagnostic["message"] = message;
    diagnostics.append(diagnostic);
  }
  for (const Finding& finding : findings) diagnostics.append(diagnosticOf(text, finding));
  Json::Value notification(Json::objectValue);
  notification["jsonrpc"] = "2.0";
  notification["method"] = "textDocument/publishDiagnostics";
  notification["params"]["uri"] = uri;
  if (document.version.isIntegral()) notification["params"]["version"] = document.version;
  notification["params"]["diagnostics"] = diagnostics;
  send_(notification);
}

namespace {

std::string lineOf(const TextDocument& text, std::size_t offset) {
  return "line " + std::to_string(text.positionOf(offset).line + 1);
}

// The key that the c: line reaches: with no overlay active, or with the
// overlays above it active (their conditions set as written). *answer
// describes the result.
std::size_t resolveCommand(const GameIndex& index, const CommandLine& command, bool overlays,
                           std::string* answer) {
  const Game& game = index.game();
  const CommandTree tree(topLevelMember(game.document(), "game"));
  VariableTable variables;
  for (std::size_t o = command.overlay; overlays && o != kNoEntry; o = index.overlays()[o].parent) {
    const Condition condition = parseCondition(index.overlays()[o].condition);
    if (condition.split && !condition.substituted && variables.find(condition.name) == nullptr) {
      variables.set(condition.name, condition.value);
    }
  }
  MatchScratch scratch;
  WorkBudget budget;
  const MatchResult result = matchLine(tree, game.synonyms(), variables, command.line, scratch, budget,
                                       overlays ? Overlays::kByCondition : Overlays::kNone);
  const std::size_t key = index.keyOfValue(result.node);
  if (key != kNoEntry) {
    *answer = "runs " + code(index.keys()[key].path);
  } else if (result.node != nullptr && result.node->isObject()) {
    *answer = "chooses no action: thicket answers \"...\"";
  } else {
    *answer = "runs nothing";
  }
  return key;
}

}  // namespace

Json::Value LspServer::hover(const Json::Value& params) {
  Document& document = documentOf(params);
  const TextDocument& text = document.text;
  const std::size_t offset = text.offsetOf(positionMember(params, "position"));
  const GameIndex* index = document.indexed();
  if (index == nullptr) return Json::Value();
  std::string shown;
  Span span;
  const VariableUse* use = index->useAt(offset);
  const CommandLine* command = index->commandAt(offset);
  const std::size_t key = index->keyAt(offset);
  if (use != nullptr && (use->nameSpan.touches(offset) || command == nullptr)) {
    span = use->nameSpan;
    const std::vector<const VariableUse*> uses = index->usesOf(use->name);
    shown = "**variable** " + code(use->name) + "\n\n";
    for (const VariableUse::Kind kind : {VariableUse::Kind::kSet, VariableUse::Kind::kTest}) {
      std::string places;
      std::size_t count = 0;
      for (const VariableUse* other : uses) {
        if (other->kind != kind) continue;
        if (count++ < kHoverPlaces) {
          const std::string written =
              kind == VariableUse::Kind::kSet ? "s:" + other->name + (other->literal ? "=" + other->value : "")
                                              : other->name + "=" + other->value;
          places += "- " + lineOf(text, other->token.begin) + ": " + code(written) +
                    (other->key != kNoEntry ? " in " + code(index->keys()[other->key].path) : "") + "\n";
        }
      }
      if (count > kHoverPlaces) places += "- and " + std::to_string(count - kHoverPlaces) + " more\n";
      if (count == 0) continue;
      shown += kind == VariableUse::Kind::kSet ? "Set by:\n" : "Tested by:\n";
      shown += places + "\n";
    }
    if (use->name == "remainder") {
      shown += "Set by matching, before each action, to the words after the match.\n";
    } else {
      shown += "Values it can hold: " + describeValues(uses) + "\n";
    }
  } else if (command != nullptr) {
    span = command->token;
    std::string plain;
    std::string active;
    resolveCommand(*index, *command, false, &plain);
    shown = "**c:** " + code(command->line) + "\n\n- with no overlay active: " + plain + "\n";
    if (command->overlay != kNoEntry) {
      resolveCommand(*index, *command, true, &active);
      std::string conditions;
      for (std::size_t o = command->overlay; o != kNoEntry; o = index->overlays()[o].parent) {
        conditions = code(index->overlays()[o].condition) + (conditions.empty() ? "" : ", ") + conditions;
      }
      shown += "- with its own overlays active (" + conditions + "): " + active + "\n";
    }
  } else if (key != kNoEntry) {
    const KeyEntry& entry = index->keys()[key];
    span = entry.span;
    shown = "**" + code(entry.path) + "**\n\n";
    if (entry.root) {
      shown += entry.key == "start" ? "Runs once, before the first prompt.\n" : "Runs once, when the game ends.\n";
    } else if (!entry.reached) {
      shown += "No typed line reaches it.\n";
    } else {
      const std::vector<std::string> lines = index->typedLines(key, kHoverLines + 1);
      shown += entry.key.empty() ? "The default: chosen when no word after these matches:\n"
                                 : "Typed as:\n";
      for (std::size_t i = 0; i < lines.size() && i < kHoverLines; ++i) shown += "- " + code(lines[i]) + "\n";
      if (lines.size() > kHoverLines) shown += "- ...\n";
      const std::vector<std::string> conditions = index->conditionsOf(key);
      if (conditions.empty()) {
        shown += "\nAlways active.\n";
      } else {
        shown += "\nActive while:";
        for (const std::string& condition : conditions) shown += " " + code(condition);
        shown += "\n";
      }
    }
  } else {
    return Json::Value();
  }
  Json::Value result(Json::objectValue);
  result["contents"] = markdown(shown);
  result["range"] = rangeOf(text, span.begin, span.end);
  return result;
}

Json::Value LspServer::definition(const Json::Value& params) {
  Document& document = documentOf(params);
  const std::string uri = stringMember(member(params, "textDocument"), "uri");
  const std::size_t offset = document.text.offsetOf(positionMember(params, "position"));
  const GameIndex* index = document.indexed();
  Json::Value locations(Json::arrayValue);
  if (index == nullptr) return locations;
  const VariableUse* use = index->useAt(offset);
  const CommandLine* command = index->commandAt(offset);
  if (use != nullptr && (use->nameSpan.touches(offset) || command == nullptr)) {
    for (const VariableUse* other : index->usesOf(use->name)) {
      if (other->kind == VariableUse::Kind::kSet) {
        locations.append(locationOf(uri, document.text, other->nameSpan));
      }
    }
  } else if (command != nullptr) {
    std::string answer;
    std::size_t key = resolveCommand(*index, *command, true, &answer);
    if (key == kNoEntry) key = resolveCommand(*index, *command, false, &answer);
    if (key != kNoEntry) locations.append(locationOf(uri, document.text, index->keys()[key].span));
  }
  return locations;
}

Json::Value LspServer::references(const Json::Value& params) {
  Document& document = documentOf(params);
  const std::string uri = stringMember(member(params, "textDocument"), "uri");
  const std::size_t offset = document.text.offsetOf(positionMember(params, "position"));
  const GameIndex* index = document.indexed();
  Json::Value locations(Json::arrayValue);
  if (index == nullptr) return locations;
  if (const VariableUse* use = index->useAt(offset)) {
    for (const VariableUse* other : index->usesOf(use->name)) {
      locations.append(locationOf(uri, document.text, other->nameSpan));
    }
  }
  return locations;
}

Json::Value LspServer::completion(const Json::Value& params) {
  documentOf(params);
  return Json::Value(Json::arrayValue);
}

Json::Value LspServer::documentSymbols(const Json::Value& params) {
  documentOf(params);
  return Json::Value(Json::arrayValue);
}

Json::Value LspServer::rename(const Json::Value& params) {
  documentOf(params);
  throw RequestError{kRequestFailed, "nothing to rename here"};
}

Json::Value LspServer::codeActions(const Json::Value& params) {
  Document& document = documentOf(params);
  const std::string uri = stringMember(member(params, "textDocument"), "uri");
  const Json::Value& range = member(params, "range");
  const std::size_t begin = document.text.offsetOf(positionMember(range, "start"));
  const std::size_t end = document.text.offsetOf(positionMember(range, "end"));
  Json::Value actions(Json::arrayValue);
  for (const Finding& finding : document.check()) {
    const Span span = spanOf(document.text, finding);
    std::string suggestion;
    if (span.end < begin || span.begin > end ||
        !suggestedText(document.text.text(), finding, &suggestion)) {
      continue;
    }
    Json::Value edit(Json::objectValue);
    edit["range"] = rangeOf(document.text, span.begin, span.end);
    edit["newText"] = "\"" + escapeString(suggestion) + "\"";
    Json::Value action(Json::objectValue);
    action["title"] = "Write \"" + suggestion + "\"";
    action["kind"] = "quickfix";
    action["diagnostics"].append(diagnosticOf(document.text, finding));
    action["isPreferred"] = true;
    action["edit"]["changes"][uri].append(edit);
    actions.append(action);
  }
  return actions;
}
