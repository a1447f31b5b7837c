// A serial line on a pty: a device without modem lines, which counts as
// always having a carrier until its other side goes.
#include "door/platform/posix/lines/line_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/platform/posix/system/input_watch.h"
#include "tests/support/pty.h"

namespace dovian::platform::posix {
namespace {

class PtySerialLine : public ::testing::Test {
 protected:
  // Opening happens here rather than in the tests, so they start with a line on the slave path
  // while the fixture holds the master end as the caller.
  void SetUp() override {
    const std::optional<tembrel::test::PtyMaster> pty = tembrel::test::OpenPtyMaster();
    ASSERT_TRUE(pty);
    master_ = pty->fd;
    path_ = pty->slavePath;
    line_ = MakeSerialLine(path_);
    std::string problem;
    ASSERT_TRUE(line_->Open(problem)) << problem;
  }
  // The line goes first, while the master is still open, so that its destruction does not run on a
  // pty whose other side has gone.
  void TearDown() override {
    line_.reset();
    if (master_ >= 0) ::close(master_);
  }

  // Collects output until the master has been quiet for 100 ms. The check on the read matters as
  // well: after a hangup poll keeps reporting the descriptor, and without the break the loop would
  // not end.
  std::string MasterReads() {
    std::string got;
    char buffer[256];
    while (::poll(std::vector<pollfd>{{master_, POLLIN, 0}}.data(), 1, 100) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  int master_ = -1;
  std::string path_;
  std::unique_ptr<Line> line_;
};

TEST_F(PtySerialLine, DeviceWithoutModemLinesAlwaysHasACarrier) {
  EXPECT_TRUE(line_->Status().carrier);
  line_->SetDtr(false);  // nothing to drop on a pty
  EXPECT_TRUE(line_->Status().carrier);
}

TEST_F(PtySerialLine, RawBytesBothWays) {
  for (const char c : std::string("a\r\n\xff")) line_->Transmit(static_cast<std::uint8_t>(c));
  EXPECT_FALSE(line_->Status().outputEmpty) << "the run waits for the door's next wait";
  // Transmit only queues the bytes. A sleep of length 0 that watches the line is enough to pass
  // the queue to the kernel.
  const std::array<InputWatch*, 1> sources = {line_.get()};
  SleepWatching(sources, 0);
  EXPECT_EQ(MasterReads(), "a\r\n\xff") << "no output processing on the line";
  ASSERT_EQ(::write(master_, "y\r", 2), 2);
  ::poll(nullptr, 0, 20);
  ASSERT_TRUE(line_->Status().inputReady);
  EXPECT_EQ(line_->Receive(), std::optional<std::uint8_t>('y'));
  EXPECT_EQ(line_->Receive(), std::optional<std::uint8_t>('\r')) << "no CR to LF on input";
}

TEST_F(PtySerialLine, RateCodesBecomeTermiosSpeeds) {
  // A pty keeps its character format (always 8 bits, no parity); its speed
  // is stored as set.
  const int slave = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
  // Terminal settings belong to the device, not to one descriptor, so a second descriptor on the
  // slave reads back what the line has set.
  termios settings{};
  for (const auto& [code, speed] : {std::pair<std::uint8_t, speed_t>{0x40, B300},
                                    {0x80, B1200},
                                    {0xA0, B2400},
                                    {0xC0, B4800},
                                    {0xE0, B9600},
                                    {0x00, B19200},
                                    {0x20, B38400}}) {
    // The low bits are set along with the rate code, so B300 is asked for with 0x43, not 0x40. The
    // speed has to come from the upper bits alone.
    line_->SetRate(static_cast<std::uint8_t>(code | 0x03));
    ASSERT_EQ(::tcgetattr(slave, &settings), 0);
    EXPECT_EQ(::cfgetospeed(&settings), speed) << "rate code " << int{code};
  }
  ::close(slave);
}

TEST_F(PtySerialLine, OtherSideClosingIsALostCarrier) {
  ::close(master_);
  // Keeps TearDown from closing the same number twice, when it could already belong to another
  // descriptor.
  master_ = -1;
  EXPECT_FALSE(line_->Status().carrier);
  EXPECT_TRUE(line_->Transmit('x')) << "sent into nothing, the door does not stall";
}

TEST(SerialLine, MissingDeviceSaysWhy) {
  auto line = MakeSerialLine("/nonexistent/ttyS9");
  std::string problem;
  EXPECT_FALSE(line->Open(problem));
  EXPECT_EQ(problem, "cannot open /nonexistent/ttyS9: No such file or directory");
}

TEST(SerialLine, FileThatIsNoDeviceSaysSo) {
  // The null device exists and can be opened, so the refusal has to come from a check that it is a
  // terminal, and it carries its own message instead of the system's error text.
  auto line = MakeSerialLine("/dev/null");
  std::string problem;
  EXPECT_FALSE(line->Open(problem));
  EXPECT_EQ(problem, "/dev/null is not a serial device");
}

}  // namespace
}  // namespace dovian::platform::posix
