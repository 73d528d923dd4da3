/*
 * Tests the descriptor buffers on real descriptors: output goes through a pipe whose reader does
 * not block, failures come from /dev/full and a write-only /dev/null, and input comes from a
 * forked writer.
 */
#include "driver/descriptor_buffer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace thicket::driver {

namespace {

// A pipe whose reading end does not wait.
struct Pipe {
  Pipe() {
    EXPECT_EQ(0, pipe(ends));
    // A read from the empty pipe then fails at once, so drain returns "" instead of waiting.
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    for (const int end : ends) {
      if (end >= 0) close(end);
    }
  }
  // What can be read now.
  std::string drain() const {
    std::string got;
    char chunk[4096];
    ssize_t n;
    while ((n = read(ends[0], chunk, sizeof chunk)) > 0) {
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }
  int ends[2] = {-1, -1};
};

TEST(DescriptorOutput, WritesWhatIsPendingAtEachFlushWhole) {
  Pipe pipe;
  DescriptorOutput buffer(pipe.ends[1]);
  std::ostream out(&buffer);
  out << "\n-> ";
  EXPECT_EQ("", pipe.drain()) << "nothing before the flush";
  out.flush();
  EXPECT_EQ("\n-> ", pipe.drain());
  // More than the buffer holds goes out in pieces, the rest at the flush.
  const std::string text(20000, 'x');
  // 20000 bytes exceed the 8192-byte buffer: two full buffers go out during the write, and 3616
  // bytes plus the line feed at the flush.
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.put('\n');
  out.flush();
  EXPECT_TRUE(out.good());
  EXPECT_EQ(text + "\n", pipe.drain());
}

TEST(DescriptorOutput, AFailedWriteFailsTheStreamWithItsErrno) {
  // Every write to /dev/full fails with ENOSPC, so sync returns -1 and the flush sets badbit.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  {
    DescriptorOutput buffer(full);
    std::ostream out(&buffer);
    out << "Hello.";
    EXPECT_TRUE(out.good()) << "kept until the flush";
    errno = 0;
    out.flush();
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(ENOSPC, errno);
  }
  close(full);
}

TEST(DescriptorInput, ReadsLinesAcrossReadsThenEnds) {
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  const std::string sent = "one\ntwo\n" + std::string(70000, 'y') + "\nlast";
  // More than a pipe holds: written by a child while the test reads.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ends[0]);
    std::size_t done = 0;
    while (done < sent.size()) {
      const ssize_t n = write(ends[1], sent.data() + done, sent.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  // With the parent's write end closed, a read returns 0 once the child finishes, ending input.
  close(ends[1]);
  DescriptorInput buffer(ends[0]);
  std::istream in(&buffer);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ("one", line);
  std::getline(in, line);
  EXPECT_EQ("two", line);
  std::getline(in, line);
  EXPECT_EQ(std::string(70000, 'y'), line);
  std::getline(in, line);
  EXPECT_EQ("last", line);
  // "last" has no line feed: getline stops at the end of the file, setting eofbit but not failbit.
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(in.bad());
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
}

TEST(DescriptorInput, AFailedReadFailsTheStream) {
  const int writeOnly = open("/dev/null", O_WRONLY);
  ASSERT_GE(writeOnly, 0);
  // Reading a write-only descriptor fails, so underflow throws and the stream turns that into
  // badbit.
  DescriptorInput buffer(writeOnly);
  std::istream in(&buffer);
  char line[16];
  in.getline(line, sizeof line);
  EXPECT_TRUE(in.bad());
  close(writeOnly);
}

}  // namespace

}  // namespace thicket::driver
