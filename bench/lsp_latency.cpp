// lsp_latency: how long thicket-lsp takes to publish the findings of a game
// after the editor opens it and after each change, and with --hover how long
// a hover waits meanwhile. Runs the server as a process on two pipes, as an
// editor does, opens the game, then makes changes one at a time, each an
// edit of one byte in pieces (a blank added at the start of the second line,
// then taken away).
//
//   lsp_latency THICKET_LSP (GAME | --rooms N) [CHANGES]
//               [--hover LINE:CHARACTER [--pause MS] [--burst]]
//
// --rooms N opens a generated game of N rooms in place of GAME: overlays
// {"*if*": "room=rI", "north": ["s:room=rI+1", "c:look"], "look": "Room I."}
// under "*status*", two blanks of indentation a level.
//
// Without --hover it waits for the findings of each change's version and
// prints the time from sending the opening to its findings, and the median
// and the largest time from sending a change to its findings.
//
// With --hover, a hover at that position follows the opening and each
// change after MS milliseconds (50 unless told), as an author who types and
// points; it prints the time from sending each hover to its answer, the
// opening's, and the time from the last change to its findings (read only
// between its own steps, so that a time under MS means little). With
// --burst the changes are sent back to back right after the opening's hover,
// without waiting for its findings, and one hover follows them; then the
// server is killed, not waited for.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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

  // Waits for the findings of version, unless they came already; notes
  // those of others on the way.
  std::size_t findingsOf(int version) {
    while (lastVersion_ != version) {
      noteFindings(receive());
    }
    return lastFindings_;
  }

  // Waits for the answer to the request id, and whether it has a result.
  bool answerTo(int id) {
    for (;;) {
      const Json::Value message = receive();
      noteFindings(message);
      if (message["id"] == id) return message.isMember("result");
    }
  }

  // Findings published so far, of any version.
  int published() const { return published_; }
  // When the findings last published came.
  Clock::time_point lastArrival() const { return lastArrival_; }

  void kill() {
    ::kill(pid_, SIGKILL);
    finish();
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
  void noteFindings(const Json::Value& message) {
    if (message["method"] != "textDocument/publishDiagnostics") return;
    ++published_;
    lastVersion_ = message["params"]["version"].asInt();
    lastFindings_ = message["params"]["diagnostics"].size();
    lastArrival_ = Clock::now();
  }

  std::unique_ptr<MessageReader> reader_;
  int published_ = 0;
  int lastVersion_ = 0;  // of the findings last published
  std::size_t lastFindings_ = 0;
  Clock::time_point lastArrival_;
};

Json::Value message(const char* method, const Json::Value& params) {
  Json::Value value(Json::objectValue);
  value["jsonrpc"] = "2.0";
  value["method"] = method;
  value["params"] = params;
  return value;
}

std::string roomsGame(long rooms) {
  std::string text = "{\n  \"synonyms\": [],\n  \"game\": {\n    \"*status*\": [\n";
  for (long i = 1; i <= rooms; ++i) {
    const std::string room = std::to_string(i);
    const std::string next = std::to_string(i + 1);
    text += "      {\n        \"*if*\": \"room=r" + room +
            "\",\n        \"north\": [\n          \"s:room=r" + next +
            "\",\n          \"c:look\"\n        ],\n        \"look\": \"Room " + room +
            ".\"\n      }" + (i < rooms ? ",\n" : "\n");
  }
  return text + "    ]\n  },\n  \"start\": \"s:room=r1\"\n}\n";
}

// The blank at the start of the second line, added for an even version and
// taken away for an odd one.
Json::Value changeTo(int version) {
  Json::Value change(Json::objectValue);
  change["textDocument"]["uri"] = "file:///game.json";
  change["textDocument"]["version"] = version;
  Json::Value& edit = change["contentChanges"][0];
  edit["range"]["start"]["line"] = 1;
  edit["range"]["start"]["character"] = 0;
  edit["range"]["end"]["line"] = 1;
  edit["range"]["end"]["character"] = version % 2 == 0 ? 0 : 1;
  edit["text"] = version % 2 == 0 ? " " : "";
  return message("textDocument/didChange", change);
}

// Sends a hover at line:character as request id and waits for its answer.
double hoverTime(Server& server, int id, int line, int character) {
  Json::Value params(Json::objectValue);
  params["textDocument"]["uri"] = "file:///game.json";
  params["position"]["line"] = line;
  params["position"]["character"] = character;
  Json::Value hover = message("textDocument/hover", params);
  hover["id"] = id;
  const Clock::time_point start = Clock::now();
  server.send(hover);
  if (!server.answerTo(id)) {
    std::cerr << "lsp_latency: the hover was refused\n";
    std::exit(2);
  }
  return millisecondsSince(start);
}

void pause(int milliseconds) {
  ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double largest(const std::vector<double>& times) {
  return *std::max_element(times.begin(), times.end());
}

int usage() {
  std::cerr << "usage: lsp_latency THICKET_LSP (GAME | --rooms N) [CHANGES]\n"
               "                   [--hover LINE:CHARACTER [--pause MS] [--burst]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string game;
  std::string name;
  int changes = 20;
  bool hovers = false;
  int hoverLine = 0;
  int hoverCharacter = 0;
  int pauseMs = 50;
  bool burst = false;
  int positional = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = arg == "--rooms" || arg == "--hover" || arg == "--pause";
    if (valued && i + 1 == argc) return usage();
    if (arg == "--rooms") {
      name = std::string(argv[++i]) + " rooms";
      game = roomsGame(std::atol(argv[i]));
    } else if (arg == "--hover") {
      hovers = true;
      if (std::sscanf(argv[++i], "%d:%d", &hoverLine, &hoverCharacter) != 2) return usage();
    } else if (arg == "--pause") {
      pauseMs = std::atoi(argv[++i]);
    } else if (arg == "--burst") {
      burst = true;
    } else if (positional++ == 0 && name.empty()) {
      name = arg;
      std::ifstream file(arg, std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      game = text.str();
    } else {
      changes = std::atoi(arg.c_str());
    }
  }
  if (changes < 1) return usage();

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
  open["textDocument"]["text"] = game;
  Clock::time_point start = Clock::now();
  server.send(message("textDocument/didOpen", open));
  double openingHover = 0;
  if (hovers) {
    pause(pauseMs);
    openingHover = hoverTime(server, 100, hoverLine, hoverCharacter);
  }
  // A burst follows the opening at once, as on a game whose check is long.
  const bool burstNow = hovers && burst;
  const std::size_t findings = burstNow ? 0 : server.findingsOf(1);
  const double opening =
      burstNow ? 0 : std::chrono::duration<double, std::milli>(server.lastArrival() - start).count();

  std::vector<double> times;
  const int last = changes + 1;
  Clock::time_point lastChange;
  if (hovers && burst) {
    start = Clock::now();
    for (int version = 2; version <= last; ++version) server.send(changeTo(version));
    lastChange = Clock::now();
    const double sending = millisecondsSince(start);
    times.push_back(hoverTime(server, 101, hoverLine, hoverCharacter));
    std::printf("%s: a hover %d ms after the opening answered in %.1f ms; %d changes sent in "
                "%.1f ms, then a hover: answered in %.1f ms (%.1f ms after the first change)\n",
                name.c_str(), pauseMs, openingHover, changes, sending, times.back(),
                millisecondsSince(start));
    // The checks of a game this large take minutes, and exit waits for the
    // one under way.
    server.kill();
    return 0;
  } else {
    for (int version = 2; version <= last; ++version) {
      lastChange = Clock::now();
      server.send(changeTo(version));
      if (hovers) {
        pause(pauseMs);
        times.push_back(hoverTime(server, 100 + version, hoverLine, hoverCharacter));
      } else {
        server.findingsOf(version);
        times.push_back(millisecondsSince(lastChange));
      }
    }
  }
  if (hovers) {
    // Said before the findings are waited for, which may take minutes.
    std::printf("%s: %zu findings; open %.1f ms, a hover %d ms after it answered in %.1f ms; "
                "hover %d ms after each change: median %.1f ms, largest %.1f ms (%d changes)\n",
                name.c_str(), findings, opening, pauseMs, openingHover, pauseMs, median(times),
                largest(times), changes);
    server.findingsOf(last);
    std::printf("%s: findings of the last change %.1f ms after it; %d publications\n",
                name.c_str(),
                std::chrono::duration<double, std::milli>(server.lastArrival() - lastChange).count(),
                server.published());
  }
  Json::Value shutdown = message("shutdown", Json::Value());
  shutdown["id"] = 2;
  server.send(shutdown);
  server.answerTo(2);
  server.send(message("exit", Json::Value()));
  server.finish();

  if (!hovers) {
    std::printf(
        "%s: %zu findings; open %.1f ms; change: median %.1f ms, largest %.1f ms (%d changes)\n",
        name.c_str(), findings, opening, median(times), largest(times), changes);
  }
  return 0;
}
