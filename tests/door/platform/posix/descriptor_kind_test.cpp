// What the board handed down as the caller's line: only a connected socket
// or a terminal can be one.
#include "door/platform/posix/lines/descriptor_kind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/pty.h"

namespace dovian::platform::posix {
namespace {

TEST(DescriptorMisfit, OnlyAConnectedSocketOrATerminalCanBeALine) {
  std::vector<int> opened;
  // Notes the descriptor for closing after the checks and hands it back, so that it can wrap the
  // call that opens it.
  auto keep = [&](int fd) {
    opened.push_back(fd);
    return fd;
  };
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Kept open as the peer of pair[0], the end that is checked.
  keep(pair[1]);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  keep(pipeEnds[0]);
  const std::optional<tembrel::test::PtyMaster> pty = tembrel::test::OpenPtyMaster();
  ASSERT_TRUE(pty);
  keep(pty->fd);
  // O_NOCTTY keeps this terminal from becoming the test process's controlling terminal.
  const int terminal = keep(::open(pty->slavePath.c_str(), O_RDWR | O_NOCTTY));
  // mkstemp writes the final name over the X's, so this has to be a writable array.
  char fileName[] = "/tmp/tembrel-descriptor.XXXXXX";
  const int file = keep(::mkstemp(fileName));
  ::unlink(fileName);
  const int lonely = keep(::socket(AF_UNIX, SOCK_STREAM, 0));
  // Gives a number that was valid a moment ago and is closed now. Open nothing between here and
  // the checks, since the kernel hands out the lowest free number and could reuse it.
  const int closed = ::dup(pipeEnds[1]);
  ::close(closed);

  const struct {
    const char* what;
    int fd;
    std::string misfit;
  } cases[] = {
      {"connected socket", pair[0], ""},
      {"pty", terminal, ""},
      {"pipe", pipeEnds[1], "is a pipe"},
      {"file", file, "is a file"},
      {"socket with no peer", lonely, "is a socket with no peer"},
      {"closed descriptor", closed, "is not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DescriptorMisfit(c.fd), c.misfit);
  }
  for (const int fd : opened) ::close(fd);
  ::close(pair[0]);
  ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace dovian::platform::posix
