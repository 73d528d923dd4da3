#include "lsp/run_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <sstream>
#include <string>

#include <json/writer.h>

#include "lsp/check_worker.h"
#include "lsp/framing.h"
#include "lsp/server.h"

namespace thicket::lsp {

namespace {

// True when a read of fd would not wait.
bool inputWaiting(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0;
}

// Waits until in can be read or a byte comes on wake, which it drains;
// true when in can be read.
bool waitForInput(int in, int wake) {
  pollfd entries[2] = {{in, POLLIN, 0}, {wake, POLLIN, 0}};
  while (::poll(entries, 2, -1) < 0) {
    if (errno != EINTR) return true;  // the read then says what is wrong
  }
  if (entries[1].revents != 0) {
    char bytes[64];
    while (::read(wake, bytes, sizeof bytes) > 0) {
    }
  }
  return entries[0].revents != 0;
}

// A pipe on which the check worker says that a result is ready.
class WakePipe {
 public:
  WakePipe() {
    if (::pipe(fds_) != 0) {
      fds_[0] = fds_[1] = -1;
      return;
    }
    // Neither end may block: a full pipe already says all there is to say.
    for (const int fd : fds_) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  ~WakePipe() {
    for (const int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  bool ok() const { return fds_[0] >= 0; }
  int readEnd() const { return fds_[0]; }
  void signal() const {
    const char byte = 0;
    const ssize_t wrote = ::write(fds_[1], &byte, 1);
    static_cast<void>(wrote);
  }

 private:
  int fds_[2];
};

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
  // Made before the server, so that it outlives the worker that writes to it.
  const WakePipe wake;
  if (!wake.ok()) return 1;
  LspServer server(
      [&](const Json::Value& message) {
        if (writeFailed) return;
        std::ostringstream body;
        writer->write(message, &body);
        writeFailed = !writeAll(out, frameMessage(body.str()));
      },
      std::make_unique<CheckWorker>([&wake] { wake.signal(); }));
  MessageReader reader([in](char* buffer, std::size_t size) -> std::size_t {
    for (;;) {
      const ssize_t got = ::read(in, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return 0;
    }
  });
  std::string body;
  for (;;) {
    if (!reader.buffered()) {
      // Checks start once the client has said all it has to say; their
      // findings go out as they finish, between messages.
      if (!inputWaiting(in)) server.publishPending();
      if (writeFailed) return 1;
      if (!waitForInput(in, wake.readEnd())) continue;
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
