// The hang-up of a caller on a descriptor line (fd:N, telnet:N), seen by
// the line itself, over a socketpair in this process.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "door/platform/posix/lines/line_fd.h"
#include "door/platform/posix/system/input_watch.h"
#include "tests/door/platform/posix/socket_pair.h"

namespace dovian::platform::posix {
namespace {

class CallerOnSocket : public SocketPairTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SocketPairTest::SetUp());
    line_ = MakeDescriptorLine(door_, door_, GetParam());
    std::string problem;
    ASSERT_TRUE(line_->Open(problem)) << problem;
  }
  // The caller sends as much as the kernel takes, up to `bytes`.
  void Flood(std::size_t bytes) {
    const std::vector<char> chunk(4096, 'x');
    for (std::size_t sent = 0; sent < bytes; sent += chunk.size()) {
      if (::send(caller_, chunk.data(), chunk.size(), MSG_DONTWAIT) <= 0) break;
    }
  }

  std::unique_ptr<Line> line_;
};

// A caller who flooded the line and hung up used to keep the carrier up
// until the door had read every byte still queued, a key every 10 ms:
// half an hour for what a socket buffer holds. The carrier now drops at the
// door's next wait after the caller has closed the line, as DCD drops with
// the modem.
TEST_P(CallerOnSocket, ACallerWhoHangsUpWithAFloodStillQueuedIsGoneAtOnce) {
  Flood(std::size_t{1} << 20);
  ASSERT_TRUE(line_->Status().carrier);
  ::close(caller_);
  caller_ = -1;
  const std::array<InputWatch*, 1> sources = {line_.get()};
  SleepWatching(sources, 10);
  EXPECT_FALSE(line_->Status().carrier);
}

// A caller who only stops sending (shuts down its side for writing) can
// still read the door, so that is no hang-up yet: the end of file the
// line's reading comes to is, as before.
TEST_P(CallerOnSocket, ACallerWhoOnlyStopsSendingKeepsTheCarrierUntilItsEndOfFileIsRead) {
  Flood(std::size_t{1} << 20);
  ::shutdown(caller_, SHUT_WR);
  EXPECT_TRUE(line_->Status().carrier);
}

// A caller whose last key and end of sending come together: the wait that
// wakes for the key sees the end as well, and the read that takes the key
// goes on to it, so the door knows the caller gone before it answers.
TEST_P(CallerOnSocket, ACallerWhoSendsAKeyAndHangsUpIsGoneWhenTheKeyIsTaken) {
  ASSERT_TRUE(line_->Status().carrier);
  ASSERT_EQ(::send(caller_, "\r", 1, 0), 1);
  ::shutdown(caller_, SHUT_WR);
  const std::array<InputWatch*, 1> sources = {line_.get()};
  SleepWatching(sources, 10);
  const LineStatus status = line_->Status();
  EXPECT_TRUE(status.inputReady);
  EXPECT_FALSE(status.carrier);
  EXPECT_EQ(line_->Receive(), std::optional<std::uint8_t>('\r'));
}

INSTANTIATE_TEST_SUITE_P(Lines, CallerOnSocket, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& line) {
                           return line.param ? "Telnet" : "Raw";
                         });

}  // namespace
}  // namespace dovian::platform::posix
