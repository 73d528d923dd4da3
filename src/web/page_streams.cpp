#include "web/page_streams.h"

#include <emscripten.h>

#include <cstdlib>

namespace thicket::web {

// Waits, through Asyncify, until the page has a line for the game, and
// returns it (line feed included) in memory the caller frees, or null once
// input has ended.
EM_ASYNC_JS(char*, thicketPageReadLine, (), {
  const line = await Module["thicketReadLine"]();
  if (line === null || line === undefined) return 0;
  const size = lengthBytesUTF8(line) + 1;
  const copy = _malloc(size);
  stringToUTF8(line, copy, size);
  return copy;
});

// Hands bytes the game wrote to the page.
EM_JS(void, thicketPageWrite, (int channel, const char* data, int size), {
  Module["thicketWrite"](channel, HEAPU8.slice(data, data + size));
});

PageLineBuffer::int_type PageLineBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (closed_) return traits_type::eof();
  char* line = thicketPageReadLine();
  if (line == nullptr) {
    closed_ = true;
    return traits_type::eof();
  }
  line_ = line;
  std::free(line);
  if (line_.empty()) return traits_type::eof();
  setg(line_.data(), line_.data(), line_.data() + line_.size());
  return traits_type::to_int_type(*gptr());
}

PageOutputBuffer::PageOutputBuffer(int channel) : channel_(channel) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

PageOutputBuffer::~PageOutputBuffer() { send(); }

void PageOutputBuffer::send() {
  if (pptr() > pbase()) thicketPageWrite(channel_, pbase(), static_cast<int>(pptr() - pbase()));
  setp(buffer_, buffer_ + sizeof buffer_);
}

PageOutputBuffer::int_type PageOutputBuffer::overflow(int_type c) {
  send();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int PageOutputBuffer::sync() {
  send();
  return 0;
}

}  // namespace thicket::web
