// The page's side of the console: a stream buffer whose reads wait for a
// line typed into the page, and one whose writes go to the page as they are
// flushed. The console itself is the same as thicket's; only the streams
// differ.
#ifndef WEB_PAGE_STREAMS_H_
#define WEB_PAGE_STREAMS_H_

#include <streambuf>
#include <string>

namespace thicket::web {

// Input: each underflow hands the page's next line, line feed included, or
// ends the input when the page says input has ended (or closes it).
class PageLineBuffer : public std::streambuf {
 public:
  // While closed, reads find the end of input at once and nothing waits:
  // for the report of a game that could not be loaded.
  void setClosed(bool closed) { closed_ = closed; }

 protected:
  int_type underflow() override;

 private:
  std::string line_;
  bool closed_ = false;
};

// Output: bytes collect until a flush (the console flushes after each
// write) or until the buffer fills, then go to the page on channel 1
// (standard output) or 2 (standard error).
class PageOutputBuffer : public std::streambuf {
 public:
  explicit PageOutputBuffer(int channel);
  ~PageOutputBuffer() override;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  void send();

  int channel_;
  char buffer_[4096];
};

}  // namespace thicket::web

#endif  // WEB_PAGE_STREAMS_H_
