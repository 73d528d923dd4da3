#include "lsp/run_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <sstream>
#include <string>

#include <json/writer.h>

#include "lsp/framing.h"
#include "lsp/server.h"

namespace thicket::lsp {

namespace {

// True when a read of fd would not wait.
bool inputWaiting(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0;
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

int runLanguageServer(int in, int out) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  bool writeFailed = false;
  LspServer server([&](const Json::Value& message) {
    if (writeFailed) return;
    std::ostringstream body;
    writer->write(message, &body);
    writeFailed = !writeAll(out, frameMessage(body.str()));
  });
  MessageReader reader([in](char* buffer, std::size_t size) -> std::size_t {
    for (;;) {
      const ssize_t got = ::read(in, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return 0;
    }
  });
  std::string body;
  for (;;) {
    // Findings are made once the client has said all it has to say.
    if (!reader.buffered() && !inputWaiting(in)) {
      server.publishPending([in] { return inputWaiting(in); });
    }
    if (writeFailed) return 1;
    switch (reader.next(&body)) {
      case MessageReader::Result::kMessage:
        server.receive(body);
        break;
      case MessageReader::Result::kTooLarge:
        server.refuseTooLarge();
        break;
      case MessageReader::Result::kBadHeader:
        // Where the next message starts cannot be known: the stream is given up.
        server.refuseHeader();
        return 1;
      case MessageReader::Result::kEnd:
        return 1;
    }
    if (server.exited()) return server.exitStatus();
  }
}

}  // namespace thicket::lsp
