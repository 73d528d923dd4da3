// The language server: the messages of the protocol, answered from the open
// game files, their checker findings and their index. Every call is made on
// one thread; only the checks may run on another, the worker's.
#ifndef LSP_SERVER_H_
#define LSP_SERVER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <json/value.h>

#include "lsp/check_worker.h"
#include "lsp/text_document.h"

namespace thicket::lsp {

// The error codes of the protocol's responses.
enum ErrorCode {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

class LspServer {
 public:
  // Called with each message the server sends: responses and notifications.
  using Send = std::function<void(const Json::Value& message)>;

  // Checks run on the calling thread, inside publishPending.
  explicit LspServer(Send send);
  // Checks run on worker's thread; each time the worker says a result is
  // ready, the owner calls publishPending on its own thread.
  LspServer(Send send, std::unique_ptr<CheckWorker> worker);
  // Joins the worker, after the check under way, if any.
  ~LspServer();

  // One message body as read from the client.
  void receive(std::string_view body);
  // A message that the framing skipped for its length.
  void refuseTooLarge();
  // A header that cannot be read, after which no message can be found.
  void refuseHeader();

  // Publishes the findings of each check that has finished, when the text
  // it checked is still its document's (a stale one is dropped, never
  // sent), then checks the documents changed since their last check: here,
  // one after another, without a worker; with one, once it has finished all
  // it was given, each at its latest text. The caller runs this when no
  // input is waiting, so that a run of changes is checked once, at its end.
  void publishPending();

  // After the exit notification: the process ends with exitStatus(), 0 when
  // shutdown came first, else 1.
  bool exited() const { return exited_; }
  int exitStatus() const { return shutDown_ ? 0 : 1; }

 private:
  struct Document;

  // loneSurrogate: the first lone surrogate that the message escaped, or "".
  void dispatch(const Json::Value& message, const std::string& loneSurrogate);
  Json::Value request(const std::string& method, const Json::Value& params);
  void notification(const std::string& method, const Json::Value& params);

  Json::Value initialize();
  void didOpen(const Json::Value& params);
  void didChange(const Json::Value& params);
  Json::Value hover(const Json::Value& params);
  Json::Value definition(const Json::Value& params);
  Json::Value references(const Json::Value& params);
  Json::Value completion(const Json::Value& params);
  Json::Value documentSymbols(const Json::Value& params);
  Json::Value rename(const Json::Value& params);
  Json::Value codeActions(const Json::Value& params);

  Document& documentOf(const Json::Value& params);
  void accept(CheckResult result);
  void publish(const std::string& uri, const Document& document, const LoadError& loadError);
  void sendError(const Json::Value& id, int code, const std::string& message);

  Send send_;
  std::unique_ptr<CheckWorker> worker_;
  std::map<std::string, std::unique_ptr<Document>> documents_;
  // Changes taken, of all documents: each text's generation.
  std::uint64_t generations_ = 0;
  bool initialized_ = false;
  bool shutDown_ = false;
  bool exited_ = false;
};

}  // namespace thicket::lsp

#endif  // LSP_SERVER_H_
