// The base protocol of the language server: messages framed by header lines
// ("Content-Length: N", optionally "Content-Type: ..."), a blank line, then
// N bytes of JSON.
#ifndef LSP_FRAMING_H_
#define LSP_FRAMING_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "game/game_file.h"

namespace thicket::lsp {

// The longest body read: a message that opens a game file of the longest
// size loading takes, with room for its escapes, fits in it.
constexpr std::size_t kMaxMessageBytes = kMaxGameFileBytes + (kMaxGameFileBytes >> 3);
// Longest header line, and most header bytes of one message.
constexpr std::size_t kMaxHeaderLineBytes = 1024;
constexpr std::size_t kMaxHeaderBytes = 8192;

// Reads framed messages from a byte source, keeping what it has read ahead.
class MessageReader {
 public:
  // read fills at most size bytes of buffer and returns how many it filled;
  // 0 at the end of the input.
  using Read = std::function<std::size_t(char* buffer, std::size_t size)>;

  enum class Result {
    kMessage,    // *body holds the next message
    kEnd,        // the input ended, between messages or inside one
    kTooLarge,   // the body was longer than kMaxMessageBytes; it was skipped unread
    kBadHeader,  // the header was malformed, or had no usable Content-Length:
                 // the reader cannot find the next message
  };

  explicit MessageReader(Read read) : read_(std::move(read)) {}

  Result next(std::string* body);

  // Bytes read from the source and not yet taken by a message.
  bool buffered() const { return start_ < buffer_.size(); }

 private:
  // Reads a header line into *line, without its line end ("\r\n" or "\n").
  // False at the end of the input; *tooLong when the line passes the bound.
  bool readLine(std::string* line, bool* tooLong);
  // Makes at least one unread byte available; false at the end of the input.
  bool fill();

  Read read_;
  std::string buffer_;
  std::size_t start_ = 0;
};

// The frame of one message: its header and body.
std::string frameMessage(std::string_view body);

}  // namespace thicket::lsp

#endif  // LSP_FRAMING_H_
