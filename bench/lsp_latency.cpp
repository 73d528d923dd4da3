// lsp_latency: how long thicket-lsp takes to publish the findings of a game
// after the editor opens it and after each change. Runs the server as a
// process on two pipes, as an editor does, opens the game, then makes
// changes one at a time, each an edit of one byte in pieces (a blank added
// at the start of the second line, then taken away), and waits for the
// findings of each change's version.
//
//   lsp_latency THICKET_LSP GAME [CHANGES]
//
// Prints the time from sending the opening to the findings, and the median
// and the largest time from sending a change to its findings.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "lsp/framing.h"

using namespace thicket;
using namespace thicket::lsp;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Server {
 public:
  explicit Server(const char* path) {
    int toServer[2];
    int fromServer[2];
    if (pipe(toServer) != 0 || pipe(fromServer) != 0) std::exit(2);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toServer[0], 0);
      dup2(fromServer[1], 1);
      close(toServer[1]);
      close(fromServer[0]);
      execl(path, path, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toServer[0]);
    close(fromServer[1]);
    in_ = toServer[1];
    out_ = fromServer[0];
    reader_ = std::make_unique<MessageReader>([this](char* buffer, std::size_t size) {
      const ssize_t got = read(out_, buffer, size);
      return got > 0 ? static_cast<std::size_t>(got) : 0;
    });
  }

  void send(const Json::Value& message) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string framed = frameMessage(Json::writeString(builder, message));
    std::size_t done = 0;
    while (done < framed.size()) {
      const ssize_t wrote = write(in_, framed.data() + done, framed.size() - done);
      if (wrote <= 0) std::exit(2);
      done += static_cast<std::size_t>(wrote);
    }
  }

  Json::Value receive() {
    std::string body;
    if (reader_->next(&body) != MessageReader::Result::kMessage) {
      std::cerr << "lsp_latency: the server stopped\n";
      std::exit(2);
    }
    Json::Value message;
    std::istringstream(body) >> message;
    return message;
  }

  // Waits for the findings of version.
  std::size_t findingsOf(int version) {
    for (;;) {
      const Json::Value message = receive();
      if (message["method"] == "textDocument/publishDiagnostics" &&
          message["params"]["version"] == version) {
        return message["params"]["diagnostics"].size();
      }
    }
  }

  int finish() {
    close(in_);
    int status = 0;
    waitpid(pid_, &status, 0);
    return status;
  }

 private:
  pid_t pid_;
  int in_;
  int out_;
  std::unique_ptr<MessageReader> reader_;
};

Json::Value message(const char* method, const Json::Value& params) {
  Json::Value value(Json::objectValue);
  value["jsonrpc"] = "2.0";
  value["method"] = method;
  value["params"] = params;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: lsp_latency THICKET_LSP GAME [CHANGES]\n";
    return 2;
  }
  const int changes = argc > 3 ? std::atoi(argv[3]) : 20;
  std::ifstream file(argv[2], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();

  Server server(argv[1]);
  Json::Value initialize = message("initialize", Json::Value(Json::objectValue));
  initialize["id"] = 1;
  server.send(initialize);
  server.receive();
  server.send(message("initialized", Json::Value(Json::objectValue)));

  Json::Value open(Json::objectValue);
  open["textDocument"]["uri"] = "file:///game.json";
  open["textDocument"]["languageId"] = "json";
  open["textDocument"]["version"] = 1;
  open["textDocument"]["text"] = text.str();
  Clock::time_point start = Clock::now();
  server.send(message("textDocument/didOpen", open));
  const std::size_t findings = server.findingsOf(1);
  const double opening = millisecondsSince(start);

  std::vector<double> times;
  for (int version = 2; version < changes + 2; ++version) {
    Json::Value change(Json::objectValue);
    change["textDocument"]["uri"] = "file:///game.json";
    change["textDocument"]["version"] = version;
    Json::Value& edit = change["contentChanges"][0];
    edit["range"]["start"]["line"] = 1;
    edit["range"]["start"]["character"] = 0;
    edit["range"]["end"]["line"] = 1;
    edit["range"]["end"]["character"] = version % 2 == 0 ? 0 : 1;
    edit["text"] = version % 2 == 0 ? " " : "";
    start = Clock::now();
    server.send(message("textDocument/didChange", change));
    server.findingsOf(version);
    times.push_back(millisecondsSince(start));
  }
  Json::Value shutdown = message("shutdown", Json::Value());
  shutdown["id"] = 2;
  server.send(shutdown);
  server.receive();
  server.send(message("exit", Json::Value()));
  server.finish();

  std::sort(times.begin(), times.end());
  std::printf(
      "%s: %zu findings; open %.1f ms; change: median %.1f ms, largest %.1f ms (%d changes)\n",
      argv[2], findings, opening, times[times.size() / 2], times.back(), changes);
  return 0;
}
