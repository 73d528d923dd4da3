#include "lsp/server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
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
#include "check/finding.h"
#include "check/text_scan.h"
#include "check/values.h"
#include "game/game.h"
#include "game/game_file.h"
#include "game/tree_shape.h"
#include "lsp/framing.h"
#include "lsp/game_index.h"
#include "match/matcher.h"
#include "vars/condition.h"
#include "vars/variable_table.h"
#include "version.h"

namespace thicket::lsp {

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
  if (!value.isString())
    throw RequestError{kInvalidParams, std::string("\"") + key + "\" must be a string"};
  return value.asString();
}

std::size_t countMember(const Json::Value& object, const char* key) {
  const Json::Value& value = member(object, key);
  if (!value.isUInt()) {
    throw RequestError{kInvalidParams,
                       std::string("\"") + key + "\" must be a number of at least 0"};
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

int severityOf(check::Severity severity) {
  switch (severity) {
    case check::Severity::kError:
      return 1;
    case check::Severity::kWarning:
      return 2;
    case check::Severity::kNote:
      return 3;
  }
  return 3;
}

// The end of what starts at offset and a finding points at: a string, quotes
// included; the opening bracket of an object or an array; else a scalar.
std::size_t findingEnd(const std::string& text, std::size_t offset) {
  DecodedString decoded;
  if (decodeString(text, offset, &decoded)) return decoded.end;
  if (offset < text.size() && (text[offset] == '{' || text[offset] == '[')) return offset + 1;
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
Span spanOf(const TextDocument& text, const check::Finding& finding) {
  if (finding.offset == check::kNoOffset) return Span{};
  return Span{finding.offset, findingEnd(text.text(), finding.offset)};
}

// The other places that a finding names, as related information, each
// called as its message calls it: "line N, column M", counted from 1, the
// column in bytes.
Json::Value placesNamed(const std::string& uri, const TextDocument& text, const check::Finding& finding) {
  Json::Value related(Json::arrayValue);
  for (const std::size_t offset : finding.related) {
    const std::size_t line = text.positionOf(offset).line;
    Json::Value information(Json::objectValue);
    information["location"] = locationOf(uri, text, Span{offset, findingEnd(text.text(), offset)});
    information["message"] = "line " + std::to_string(line + 1) + ", column " +
                             std::to_string(offset - text.offsetAt(line, 0) + 1);
    related.append(information);
  }
  return related;
}

Json::Value diagnosticOf(const std::string& uri, const TextDocument& text, const check::Finding& finding) {
  Json::Value diagnostic(Json::objectValue);
  const Json::Value related = placesNamed(uri, text, finding);
  if (!related.empty()) diagnostic["relatedInformation"] = related;
  const Span span = spanOf(text, finding);
  diagnostic["range"] = rangeOf(text, span.begin, span.end);
  diagnostic["severity"] = severityOf(finding.severity);
  diagnostic["code"] = finding.code;
  diagnostic["source"] = kSource;
  // What is wrong comes first, where the editor shows one line of it; the
  // member it stands in after it.
  const std::string& message = finding.message;
  diagnostic["message"] =
      finding.pathSize == 0
          ? message
          : message.substr(finding.pathSize) + " (" + message.substr(0, finding.pathSize - 2) + ")";
  return diagnostic;
}

// The text that the checker suggests for the string a finding points at,
// when it suggests one: the word it meant, the text without stray blanks,
// or a condition without its operator.
bool suggestedText(const std::string& text, const check::Finding& finding, std::string* suggestion) {
  DecodedString written;
  if (finding.offset == check::kNoOffset || !decodeString(text, finding.offset, &written)) return false;
  std::string meant;
  if (finding.code == "stray-blank") return quotedAfter(finding.message, "so write ", suggestion);
  if (finding.code == "condition-operator") {
    return quotedAfter(finding.message, "; write ", suggestion);
  }
  if (finding.code == "unknown-command-word") return false;  // the word is not named
  if (!quotedAfter(finding.message, "did you mean ", &meant)) return false;
  if (finding.code == "unset-variable" || finding.code == "unread-variable") {
    // The name is respelt where it stands: after "s:", before the "=" of a
    // condition, or between the "%" of each reference.
    std::string name;
    if (!quotedAfter(finding.message, "the variable ", &name)) return false;
    const std::string& bytes = written.bytes;
    if (finding.code == "unread-variable") {
      if (bytes.compare(2, name.size(), name) != 0) return false;
      *suggestion = bytes.substr(0, 2) + meant + bytes.substr(2 + name.size());
      return true;
    }
    if (bytes.compare(0, name.size() + 1, name + "=") == 0) {
      *suggestion = meant + bytes.substr(name.size());
      return true;
    }
    // The signs pair left to right, as substitution pairs them.
    std::string respelt;
    bool found = false;
    std::size_t from = 0;
    for (std::size_t open = bytes.find('%'); open != std::string::npos;
         open = bytes.find('%', from)) {
      const std::size_t close = bytes.find('%', open + 1);
      if (close == std::string::npos) break;
      const bool named = bytes.compare(open + 1, close - open - 1, name) == 0 &&
                         close - open - 1 == name.size();
      respelt += bytes.substr(from, open + 1 - from) + (named ? meant : bytes.substr(open + 1, close - open - 1)) + "%";
      found = found || named;
      from = close + 1;
    }
    if (!found) return false;
    *suggestion = respelt + bytes.substr(from);
    return true;
  }
  if (finding.code == "near-directive") {
    // Only the start of the text was almost a directive.
    const std::string_view near = check::nearDirective(written.bytes);
    if (near.empty()) return false;
    *suggestion = meant + written.bytes.substr(near.size());
  } else {
    *suggestion = meant;
  }
  return true;
}

// True when offset stands on the value that use sets or tests, after its "=".
bool onValue(const VariableUse& use, std::size_t offset) {
  return use.kind != VariableUse::Kind::kRead && use.literal && offset > use.nameSpan.end &&
         use.token.contains(offset);
}

// True when other sets or tests the value that use sets or tests.
bool sameValue(const VariableUse& use, const VariableUse& other) {
  return other.kind != VariableUse::Kind::kRead && other.literal && other.value == use.value;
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
  if (anything)
    out += std::string(out.empty() ? "" : ", and ") +
           "any value (asked of the player, or built from variables)";
  return out.empty() ? "none: no s: sets it" : out;
}

}  // namespace

// An open document, and what is known of its text when it loads as a game.
struct LspServer::Document {
  TextDocument text;
  Json::Value version;
  bool tooLong = false;
  // The text's generation, also where the worker reads it to drop a stale check.
  std::uint64_t generation = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> latest =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  // The generation of the last check begun.
  std::uint64_t submitted = 0;
  // The findings of the text, once its check has finished.
  bool checked = false;
  std::vector<check::Finding> findings;

  // The game of the text, loaded when a request asks for it or given by its
  // check; dropped at each change.
  bool loaded = false;
  std::shared_ptr<const Game> game;  // null when the text does not load
  LoadError loadError;
  std::unique_ptr<GameIndex> index;
  // The last text that loaded, when a later one did not.
  std::shared_ptr<const Game> lastGame;
  std::unique_ptr<GameIndex> lastIndex;
  std::shared_ptr<const Game> retiredGame;
  std::unique_ptr<GameIndex> retiredIndex;

  void changed(std::uint64_t next) {
    if (game != nullptr) {
      // The one it replaces is freed when no input waits: freeing a large
      // document takes time that the next request need not wait for.
      retiredIndex = std::move(lastIndex);
      retiredGame = std::move(lastGame);
      lastIndex = std::move(index);
      lastGame = std::move(game);
    }
    loaded = false;
    game.reset();
    index.reset();
    loadError = LoadError();
    checked = false;
    findings.clear();
    generation = next;
    latest->store(next, std::memory_order_relaxed);
  }

  // The game, or null when the text does not load.
  const Game* loadedGame() {
    if (!loaded) {
      loaded = true;
      game = loadDocument(text.text(), tooLong, &loadError);
    }
    return game.get();
  }

  // The index of the text, made on the first request after a change: every
  // request that reads the game is answered from the text it was sent for,
  // never from a check's, which may be older.
  const GameIndex* indexed() {
    const Game* current = loadedGame();
    if (current == nullptr) return nullptr;
    if (index == nullptr) index = std::make_unique<GameIndex>(*current);
    return index.get();
  }

  // The index of the text, or when it does not load, of the last text that
  // did: names and values stay at hand while a line is half typed.
  const GameIndex* lastIndexed() {
    if (const GameIndex* current = indexed()) return current;
    if (lastGame != nullptr && lastIndex == nullptr)
      lastIndex = std::make_unique<GameIndex>(*lastGame);
    return lastIndex.get();
  }

  // The check of the text, with its game when it is loaded already.
  CheckJob job(const std::string& uri) const {
    CheckJob job;
    job.uri = uri;
    job.generation = generation;
    job.latest = latest;
    job.tooLong = tooLong;
    if (game != nullptr) {
      job.game = game;
    } else if (!tooLong) {
      job.text = text.text();
    }
    return job;
  }
};

LspServer::LspServer(Send send) : send_(std::move(send)) {}
LspServer::LspServer(Send send, std::unique_ptr<CheckWorker> worker)
    : send_(std::move(send)), worker_(std::move(worker)) {}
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
  // The reader takes a lone surrogate for a character, or for no JSON at
  // all: each is replaced first, a request that holds one is refused under
  // its id, and a text in a notification keeps its positions.
  std::string replaced;
  std::string lone;
  if (replaceLoneSurrogates(body, &replaced, &lone)) body = replaced;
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
  dispatch(message, lone);
}

void LspServer::dispatch(const Json::Value& message, const std::string& loneSurrogate) {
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
    sendError(Json::Value(), kInvalidRequest, "\"id\" must be an integer or a string");
    return;
  }
  if (!loneSurrogate.empty()) {
    sendError(id, kInvalidParams,
              "a string holds the lone surrogate " + loneSurrogate +
                  ": a high surrogate (\\ud800 to \\udbff) must be followed by a low one "
                  "(\\udc00 to \\udfff), and a low one must follow a high one");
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
  document->generation = ++generations_;
  document->latest->store(document->generation, std::memory_order_relaxed);
  documents_[uri] = std::move(document);
}

void LspServer::didChange(const Json::Value& params) {
  const Json::Value& item = member(params, "textDocument");
  const auto found = documents_.find(stringMember(item, "uri"));
  if (found == documents_.end()) return;
  Document& document = *found->second;
  const Json::Value& changes = member(params, "contentChanges");
  if (!changes.isArray()) throw RequestError{kInvalidParams, "\"contentChanges\" must be an array"};
  // Even a change cut short by a malformed one leaves a new text.
  document.changed(++generations_);
  document.version = member(item, "version");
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
}

LspServer::Document& LspServer::documentOf(const Json::Value& params) {
  const std::string uri = stringMember(member(params, "textDocument"), "uri");
  const auto found = documents_.find(uri);
  if (found == documents_.end())
    throw RequestError{kInvalidParams, "the document is not open: " + uri};
  return *found->second;
}

void LspServer::publishPending() {
  if (worker_ != nullptr) {
    for (CheckResult& result : worker_->takeResults()) accept(std::move(result));
  }
  std::vector<CheckJob> jobs;
  if (worker_ == nullptr || worker_->idle()) {
    for (auto& entry : documents_) {
      Document& document = *entry.second;
      if (document.checked || document.submitted == document.generation) continue;
      document.submitted = document.generation;
      jobs.push_back(document.job(entry.first));
    }
  }
  if (worker_ != nullptr) {
    if (!jobs.empty()) worker_->submit(std::move(jobs));
  } else {
    for (const CheckJob& job : jobs) accept(runCheck(job));
  }
  for (auto& entry : documents_) {
    entry.second->retiredIndex.reset();
    entry.second->retiredGame.reset();
  }
}

void LspServer::accept(CheckResult result) {
  const auto found = documents_.find(result.uri);
  if (result.dropped || found == documents_.end() ||
      found->second->generation != result.generation) {
    return;
  }
  Document& document = *found->second;
  document.checked = true;
  document.findings = std::move(result.findings);
  if (!document.loaded && result.game != nullptr) {
    // The next request needs only the index.
    document.loaded = true;
    document.game = std::move(result.game);
  }
  publish(result.uri, document, result.loadError);
}

void LspServer::publish(const std::string& uri, const Document& document,
                        const LoadError& loadError) {
  const TextDocument& text = document.text;
  Json::Value diagnostics(Json::arrayValue);
  if (!loadError.message.empty()) {
    std::size_t offset = 0;
    if (loadError.line != 0 && loadError.column != 0) {
      offset = text.offsetAt(loadError.line - 1, loadError.column - 1);
    }
    std::string message = document.tooLong
                              ? "the file is longer than " + std::to_string(kMaxGameFileBytes) +
                                    " bytes, the most that thicket loads"
                              : loadError.message;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
      message.pop_back();
    Json::Value diagnostic(Json::objectValue);
    diagnostic["range"] = rangeOf(text, offset, offset);
    diagnostic["severity"] = 1;
    diagnostic["code"] = "load-error";
    diagnostic["source"] = kSource;
    diagnostic["message"] = message;
    diagnostics.append(diagnostic);
  }
  for (const check::Finding& finding : document.findings)
    diagnostics.append(diagnosticOf(uri, text, finding));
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

// Distinct overlay states that a hover on a c: line tries.
constexpr std::size_t kHoverStates = 8;
// Distinct conditions tried at most, so that a hover stays quick in a large game.
constexpr std::size_t kTriedStates = 64;

// The key that line reaches while variables hold what they hold (with
// overlays, or with none active); *answer describes the result.
std::size_t resolveLine(const GameIndex& index, const std::string& line,
                        const VariableTable& variables, bool overlays, std::string* answer) {
  const Game& game = index.game();
  const CommandTree& tree = game.tree();
  MatchScratch scratch;
  WorkBudget budget;
  const MatchResult result = matchLine(tree, game.synonyms(), variables, line, scratch, budget,
                                       overlays ? Overlays::kByCondition : Overlays::kNone);
  const Json::Value* node = tree.source(result.value);
  const std::size_t key = index.keyOfValue(node);
  if (key != kNoEntry) {
    *answer = "runs " + code(index.keys()[key].path);
  } else if (result.value.isNode()) {
    *answer = "chooses no action: thicket answers \"...\"";
  } else {
    *answer = "runs nothing";
  }
  return key;
}

// Sets the variable of condition to its value, as written; false when the
// condition has no such plain form.
bool holdCondition(const std::string& text, VariableTable* variables) {
  const Condition condition = parseCondition(text);
  if (!condition.split || condition.substituted) return false;
  if (variables->find(condition.name) == nullptr) variables->set(condition.name, condition.value);
  return true;
}

// The key that command reaches with no overlay active, or with the overlays
// above it active.
std::size_t resolveCommand(const GameIndex& index, const CommandLine& command, bool overlays,
                           std::string* answer) {
  VariableTable variables;
  for (std::size_t o = command.overlay; overlays && o != kNoEntry; o = index.overlays()[o].parent) {
    holdCondition(index.overlays()[o].condition, &variables);
  }
  return resolveLine(index, command.line, variables, overlays, answer);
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
              kind == VariableUse::Kind::kSet
                  ? "s:" + other->name + (other->literal ? "=" + other->value : "")
                  : other->name + "=" + other->value;
          places += "- " + lineOf(text, other->token.begin) + ": " + code(written) +
                    (other->key != kNoEntry ? " in " + code(index->keys()[other->key].path) : "") +
                    "\n";
        }
      }
      if (count > kHoverPlaces)
        places += "- and " + std::to_string(count - kHoverPlaces) + " more\n";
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
        conditions =
            code(index->overlays()[o].condition) + (conditions.empty() ? "" : ", ") + conditions;
      }
      shown += "- with its own overlays active (" + conditions + "): " + active + "\n";
    }
    // Each state that one overlay of the game tests, where it changes the answer.
    std::set<std::string> tried;
    std::size_t listed = 0;
    for (const OverlayEntry& overlay : index->overlays()) {
      if (listed == kHoverStates || tried.size() == kTriedStates) break;
      if (!tried.insert(overlay.condition).second) continue;
      VariableTable variables;
      std::string answer;
      if (!holdCondition(overlay.condition, &variables)) continue;
      resolveLine(*index, command->line, variables, true, &answer);
      if (answer == plain) continue;
      shown += "- while " + code(overlay.condition) + ": " + answer + "\n";
      ++listed;
    }
  } else if (key != kNoEntry) {
    const KeyEntry& entry = index->keys()[key];
    span = entry.span;
    shown = "**" + code(entry.path) + "**\n\n";
    if (entry.root) {
      shown += entry.key == "start" ? "Runs once, before the first prompt.\n"
                                    : "Runs once, when the game ends.\n";
    } else if (!entry.reached) {
      shown += "No typed line reaches it.\n";
    } else {
      const std::vector<std::string> lines = index->typedLines(key, kHoverLines + 1);
      shown += entry.key.empty() ? "The default: chosen when no word after these matches:\n"
                                 : "Typed as:\n";
      for (std::size_t i = 0; i < lines.size() && i < kHoverLines; ++i)
        shown += "- " + code(lines[i]) + "\n";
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
    // From a value, the s: directives that give it; from a name, all of them.
    const bool value = onValue(*use, offset);
    for (const VariableUse* other : index->usesOf(use->name)) {
      if (other->kind == VariableUse::Kind::kSet && (!value || sameValue(*use, *other))) {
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
    // From a value, every place that sets or tests it; from a name, every use.
    const bool value = onValue(*use, offset);
    for (const VariableUse* other : index->usesOf(use->name)) {
      if (!value) {
        locations.append(locationOf(uri, document.text, other->nameSpan));
      } else if (sameValue(*use, *other)) {
        locations.append(locationOf(uri, document.text, other->token));
      }
    }
  }
  return locations;
}

namespace {

Json::Value completionItem(const std::string& label, int kind, const std::string& detail) {
  Json::Value item(Json::objectValue);
  item["label"] = label;
  item["kind"] = kind;
  if (!detail.empty()) item["detail"] = detail;
  return item;
}

// Kinds of completion items and document symbols.
constexpr int kVariableItem = 6;
constexpr int kValueItem = 12;
constexpr int kKeywordItem = 14;
constexpr int kNamespaceSymbol = 3;
constexpr int kFunctionSymbol = 12;
constexpr int kFieldSymbol = 8;
constexpr int kEventSymbol = 24;
// Entries of an outline at most: a large game's whole tree would take the
// editor longer to show than to read.
constexpr std::size_t kMaxSymbols = 20000;

// Where the cursor stands in the JSON text of its line: inside a string or
// not, and what precedes it there.
struct CursorContext {
  bool inString = false;
  std::string before;        // the string's bytes before the cursor, escapes as written
  bool isKey = false;        // the string is followed by ":" on the line
  bool isCondition = false;  // the string is the value of "*if*"
};

bool endsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char a = text[text.size() - tail.size() + i];
    if (std::tolower(static_cast<unsigned char>(a)) != tail[i]) return false;
  }
  return true;
}

std::string_view trimRight(std::string_view text) {
  while (!text.empty() && std::strchr(" \t", text.back()) != nullptr) text.remove_suffix(1);
  return text;
}

CursorContext contextAt(const TextDocument& document, std::size_t offset) {
  const std::string& text = document.text();
  const std::size_t lineStart = document.offsetOf(Position{document.positionOf(offset).line, 0});
  CursorContext context;
  std::size_t open = 0;
  for (std::size_t i = lineStart; i < offset; ++i) {
    if (!context.inString) {
      if (text[i] == '"') {
        context.inString = true;
        open = i;
      }
    } else if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      context.inString = false;
    }
  }
  if (!context.inString) return context;
  context.before = text.substr(open + 1, offset - open - 1);
  const std::string_view ahead =
      trimRight(std::string_view(text).substr(lineStart, open - lineStart));
  context.isCondition = !ahead.empty() && ahead.back() == ':' &&
                        endsWithNoCase(trimRight(ahead.substr(0, ahead.size() - 1)), "\"*if*\"");
  std::size_t close = offset;
  while (close < text.size() && text[close] != '"' && text[close] != '\n') {
    close += text[close] == '\\' ? 2 : 1;
  }
  std::size_t next = close + 1;
  while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
  context.isKey =
      close < text.size() && text[close] == '"' && next < text.size() && text[next] == ':';
  return context;
}

}  // namespace

Json::Value LspServer::completion(const Json::Value& params) {
  Document& document = documentOf(params);
  const std::size_t offset = document.text.offsetOf(positionMember(params, "position"));
  const CursorContext context = contextAt(document.text, offset);
  Json::Value items(Json::arrayValue);
  if (!context.inString) return items;
  const GameIndex* index = document.lastIndexed();
  const bool inReference = std::count(context.before.begin(), context.before.end(), '%') % 2 == 1;
  const std::size_t equals = context.before.find('=');
  if (inReference || (context.isCondition && equals == std::string::npos)) {
    if (index != nullptr) {
      for (const std::string& name : index->names()) {
        if (!name.empty() && name.find('%') == std::string::npos)
          items.append(completionItem(name, kVariableItem, "variable"));
      }
    }
  } else if (context.isCondition) {
    const std::string name = context.before.substr(0, equals);
    std::set<std::string> values;
    if (index != nullptr) {
      for (const VariableUse* use : index->usesOf(name)) {
        if (use->kind == VariableUse::Kind::kSet && use->literal) values.insert(use->value);
      }
    }
    for (const std::string& value : values)
      items.append(completionItem(value, kValueItem, "set by s:" + name + "=" + value));
  } else if (context.isKey) {
    items.append(completionItem(std::string(kStatusKey), kKeywordItem,
                                "overlays of this node, active while their \"*if*\" holds"));
    items.append(completionItem(std::string(kIfKey), kKeywordItem, "the condition of an overlay: name=value"));
  } else if (context.before.size() <= 1) {
    items.append(
        completionItem("s:", kKeywordItem, "s:name=value sets a variable; s:name asks the player"));
    items.append(completionItem("p:", kKeywordItem, "p:text prints the text and waits for Enter"));
    items.append(
        completionItem("c:", kKeywordItem, "c:line runs the line as if the player typed it"));
    items.append(completionItem("e:", kKeywordItem, "e:text prints the text and ends the game"));
  }
  return items;
}

Json::Value LspServer::documentSymbols(const Json::Value& params) {
  Document& document = documentOf(params);
  const GameIndex* index = document.indexed();
  Json::Value roots(Json::arrayValue);
  if (index == nullptr) return roots;
  const std::vector<KeyEntry>& keys = index->keys();
  const std::vector<OverlayEntry>& overlays = index->overlays();
  // Entries of keys first, then of overlays, each with its container.
  const std::size_t count = keys.size() + overlays.size();
  const auto overlayEntry = [&](std::size_t o) { return keys.size() + o; };
  std::vector<std::size_t> container(count, kNoEntry);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const KeyEntry& key = keys[k];
    const bool inOverlay = key.overlay != kNoEntry &&
                           (key.parent == kNoEntry || keys[key.parent].overlay != key.overlay);
    container[k] = inOverlay ? overlayEntry(key.overlay) : key.parent;
  }
  for (std::size_t o = 0; o < overlays.size(); ++o) {
    const OverlayEntry& overlay = overlays[o];
    const bool inOverlay = overlay.parent != kNoEntry &&
                           (overlay.owner == kNoEntry || keys[overlay.owner].overlay != overlay.parent);
    container[overlayEntry(o)] = inOverlay ? overlayEntry(overlay.parent) : overlay.owner;
  }
  // The shallowest entries, in the order of the file, up to the bound: a
  // container comes before its children, so every entry kept has its own.
  std::vector<std::size_t> depth(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t at = container[i]; at != kNoEntry; at = container[at]) ++depth[i];
  }
  const auto start = [&](std::size_t i) {
    return i < keys.size() ? keys[i].whole.begin : overlays[i - keys.size()].whole.begin;
  };
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (depth[a] != depth[b]) return depth[a] < depth[b];
    return start(a) < start(b);
  });
  order.resize(std::min(count, kMaxSymbols));
  std::vector<Json::Value> symbols(count);
  for (const std::size_t i : order) {
    Json::Value& symbol = symbols[i];
    if (i < keys.size()) {
      const KeyEntry& key = keys[i];
      symbol["name"] = key.key.empty() ? std::string("\"\"") : key.key;
      if (key.key.empty()) symbol["detail"] = "the default";
      symbol["kind"] = key.root                   ? kEventSymbol
                       : key.parent == kNoEntry ? kFunctionSymbol
                                                : kFieldSymbol;
      symbol["range"] =
          rangeOf(document.text, key.whole.begin, std::max(key.whole.begin, key.whole.end));
      symbol["selectionRange"] = rangeOf(document.text, key.span.begin, key.span.end);
    } else {
      const OverlayEntry& overlay = overlays[i - keys.size()];
      symbol["name"] =
          overlay.canBeActive ? "[" + overlay.condition + "]" : std::string("[never active]");
      symbol["kind"] = kNamespaceSymbol;
      const Span selection = overlay.span.end != overlay.span.begin
                                 ? overlay.span
                                 : Span{overlay.whole.begin, overlay.whole.begin};
      symbol["range"] = rangeOf(document.text, overlay.whole.begin,
                                std::max(overlay.whole.begin, overlay.whole.end));
      symbol["selectionRange"] = rangeOf(document.text, selection.begin, selection.end);
    }
  }
  // Each attached to its container, the deepest first, so that a container
  // is whole when it is attached in turn.
  std::vector<std::size_t> attach = order;
  std::stable_sort(attach.begin(), attach.end(),
                   [&](std::size_t a, std::size_t b) { return depth[a] > depth[b]; });
  for (const std::size_t i : attach) {
    if (container[i] != kNoEntry) symbols[container[i]]["children"].append(std::move(symbols[i]));
  }
  for (const std::size_t i : order) {
    if (container[i] == kNoEntry) roots.append(std::move(symbols[i]));
  }
  return roots;
}

Json::Value LspServer::rename(const Json::Value& params) {
  Document& document = documentOf(params);
  const std::string uri = stringMember(member(params, "textDocument"), "uri");
  const std::size_t offset = document.text.offsetOf(positionMember(params, "position"));
  const std::string newName = stringMember(params, "newName");
  const GameIndex* index = document.indexed();
  const VariableUse* use = index != nullptr ? index->useAt(offset) : nullptr;
  if (use == nullptr) throw RequestError{kRequestFailed, "there is no variable here to rename"};
  if (use->name == "remainder")
    throw RequestError{kRequestFailed, "\"remainder\" is set by matching and keeps its name"};
  if (newName.empty() || newName.find_first_of("%=") != std::string::npos ||
      std::any_of(newName.begin(), newName.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    throw RequestError{
        kRequestFailed,
        "a variable's name must not be empty, nor hold \"%\", \"=\" or a control character"};
  }
  if (check::hasOuterBlank(newName)) {
    throw RequestError{kRequestFailed, "the name " + check::quoteText(newName) + " " +
                                           check::outerBlanks(newName) + "; " +
                                           check::kStrayBlankReason};
  }
  if (newName != use->name) {
    const std::vector<std::string> names = index->names();
    if (newName == "remainder" || std::binary_search(names.begin(), names.end(), newName)) {
      throw RequestError{kRequestFailed, "a variable named \"" + newName + "\" already exists"};
    }
  }
  Json::Value edits(Json::arrayValue);
  for (const VariableUse* other : index->usesOf(use->name)) {
    Json::Value edit(Json::objectValue);
    edit["range"] = rangeOf(document.text, other->nameSpan.begin, other->nameSpan.end);
    edit["newText"] = escapeString(newName);
    edits.append(edit);
  }
  Json::Value result(Json::objectValue);
  result["changes"][uri] = edits;
  return result;
}

Json::Value LspServer::codeActions(const Json::Value& params) {
  Document& document = documentOf(params);
  const std::string uri = stringMember(member(params, "textDocument"), "uri");
  const Json::Value& range = member(params, "range");
  const std::size_t begin = document.text.offsetOf(positionMember(range, "start"));
  const std::size_t end = document.text.offsetOf(positionMember(range, "end"));
  Json::Value actions(Json::arrayValue);
  // From the findings of the text's own check: until it has finished there
  // are none, since older findings stand at older places.
  for (const check::Finding& finding : document.findings) {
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
    action["diagnostics"].append(diagnosticOf(uri, document.text, finding));
    action["isPreferred"] = true;
    action["edit"]["changes"][uri].append(edit);
    actions.append(action);
  }
  return actions;
}

}  // namespace thicket::lsp
