// Fuzz target: the bytes are what a client sends to the language server,
// framed messages and all. They are read as thicket-lsp reads its input and
// handed to the server, whose findings are published after each message.
// Every message the server sends must be an object of JSON-RPC 2.0, and a
// response must carry a result or an error, never both.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <json/value.h>

#include "lsp/framing.h"
#include "lsp/server.h"

using namespace thicket;
using namespace thicket::lsp;

namespace {

void checkSent(const Json::Value& message) {
  if (!message.isObject() || message["jsonrpc"] != "2.0") std::abort();
  if (message.isMember("method")) return;
  if (!message.isMember("id") || message.isMember("result") == message.isMember("error")) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  MessageReader reader([&](char* buffer, std::size_t room) {
    const std::size_t take = std::min(room, size - at);
    if (take != 0) std::memcpy(buffer, data + at, take);
    at += take;
    return take;
  });
  LspServer server(checkSent);
  std::string body;
  for (;;) {
    const MessageReader::Result result = reader.next(&body);
    if (result == MessageReader::Result::kEnd || result == MessageReader::Result::kBadHeader) break;
    if (result == MessageReader::Result::kTooLarge) {
      server.refuseTooLarge();
    } else {
      server.receive(body);
    }
    server.publishPending();
    if (server.exited()) break;
  }
  return 0;
}
