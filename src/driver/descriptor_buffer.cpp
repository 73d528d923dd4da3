/*
 * Implements the descriptor buffers: input refills its whole buffer with one read once every byte
 * has been taken, and output collects bytes in its put area and empties it through drain on
 * overflow, on sync and at destruction.
 */
#include "driver/descriptor_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ios>

namespace thicket::driver {

DescriptorInput::int_type DescriptorInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t got;
  do {
    // A read interrupted by a signal is retried; any other failure throws, which istream catches
    // and records as badbit.
    got = read(fd_, buffer_, kSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw std::ios_base::failure("error reading standard input");
  if (got == 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(*gptr());
}

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + kSize); }

DescriptorOutput::~DescriptorOutput() { drain(); }

bool DescriptorOutput::drain() {
  const char* at = pbase();
  const char* const end = pptr();
  // The put area is reset before writing, so a failed write drops the pending bytes instead of
  // writing them again later.
  setp(buffer_, buffer_ + kSize);
  while (at < end) {
    const ssize_t put = write(fd_, at, static_cast<std::size_t>(end - at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
  }
  return true;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorOutput::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    // Each pass fills what room is left; a failed drain returns the short count, which fails the
    // stream.
    if (pptr() == epptr() && !drain()) break;
    const std::streamsize room = epptr() - pptr();
    const std::streamsize part = n - done < room ? n - done : room;
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(part));
    pbump(static_cast<int>(part));
    done += part;
  }
  return done;
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

}  // namespace thicket::driver
