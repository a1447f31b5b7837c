// A caller's line in this process, for the tests of the real machine's
// descriptor lines: a connected pair of stream sockets, the door's end in
// door_ and the caller's in caller_.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dovian::platform::posix {

// The fixture the line tests build on. A test that closes an end itself
// (the caller hanging up, a line that has closed its descriptor) sets it to
// -1. The ends still open are closed in the destructor, after the derived
// fixture's members, so a line made on door_ has gone before its
// descriptor does.
class SocketPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door_ = fds[0];
    caller_ = fds[1];
  }
  ~SocketPairTest() override {
    if (door_ >= 0) ::close(door_);
    if (caller_ >= 0) ::close(caller_);
  }

  int door_ = -1;
  int caller_ = -1;
};

}  // namespace dovian::platform::posix
