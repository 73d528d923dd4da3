// The language server: the messages of the protocol, answered from the open
// game files, their checker findings and their index.
#ifndef LSP_SERVER_H_
#define LSP_SERVER_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <json/value.h>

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

  explicit LspServer(Send send);
  ~LspServer();

  // One message body as read from the client.
  void receive(std::string_view body);
  // A message that the framing skipped for its length.
  void refuseTooLarge();
  // A header that cannot be read, after which no message can be found.
  void refuseHeader();

  // Checks each document changed since its findings were last published and
  // publishes them. The caller runs this once no input is waiting, so that a
  // run of changes is checked once, at its last version. When inputWaiting
  // says that input came during a check, the findings are kept unsent and
  // publishing stops: the next call sends them at once, unless a change to
  // the document came and made them stale.
  void publishPending(const std::function<bool()>& inputWaiting = nullptr);

  // After the exit notification: the process ends with exitStatus(), 0 when
  // shutdown came first, else 1.
  bool exited() const { return exited_; }
  int exitStatus() const { return shutDown_ ? 0 : 1; }

 private:
  struct Document;

  void dispatch(const Json::Value& message);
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
  void publish(const std::string& uri, Document& document);
  void sendError(const Json::Value& id, int code, const std::string& message);

  Send send_;
  std::map<std::string, std::unique_ptr<Document>> documents_;
  bool initialized_ = false;
  bool shutDown_ = false;
  bool exited_ = false;
};

}  // namespace thicket::lsp

#endif  // LSP_SERVER_H_
