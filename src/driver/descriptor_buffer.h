// Stream buffers straight over a file descriptor, for standard input and
// output when nothing but thicket's console reads or writes them: a byte
// written is copied into the buffer, a flush is one write of what is
// pending, and a line is read by searching the buffer.
#ifndef DRIVER_DESCRIPTOR_BUFFER_H_
#define DRIVER_DESCRIPTOR_BUFFER_H_

#include <cstddef>
#include <streambuf>

namespace thicket::driver {

// Reads from fd as much as one read gives, up to its buffer's size: 4 KiB,
// as C's standard input asked of a pipe or a file, so that a file shared
// with what runs after thicket is read no further ahead than before. A read
// that fails (for another reason than a signal) fails the stream reading,
// as a file's buffer does; the end of the file ends input.
class DescriptorInput : public std::streambuf {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}
  DescriptorInput(const DescriptorInput&) = delete;
  DescriptorInput& operator=(const DescriptorInput&) = delete;

 protected:
  int_type underflow() override;

 private:
  static constexpr std::size_t kSize = 1 << 12;
  int fd_;
  char buffer_[kSize];
};

// Keeps what is written until a flush, or until its buffer is full, then
// writes it to fd whole, writing again after a short write or a signal. A
// write that fails leaves errno as the write left it and fails the stream
// (the bytes not written are dropped). Its destructor writes what is left.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Writes the pending bytes; false when a write failed.
  bool drain();

  static constexpr std::size_t kSize = 1 << 13;
  int fd_;
  char buffer_[kSize];
};

}  // namespace thicket::driver

#endif  // DRIVER_DESCRIPTOR_BUFFER_H_
