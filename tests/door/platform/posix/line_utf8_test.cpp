// Lines for a caller whose terminal is UTF-8: what reaches the caller's end
// of a socketpair or pty, and what the door receives from it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/posix/lines/line_fd.h"
#include "door/platform/posix/lines/line_serial.h"
#include "door/platform/posix/system/input_watch.h"
#include "tests/door/platform/posix/socket_pair.h"
#include "tests/support/case_name.h"
#include "tests/support/pty.h"

namespace dovian::platform::posix {
namespace {

// What has reached the other end of `fd` so far.
std::string ReadAll(int fd, int waitMillis = 0) {
  std::string got;
  char buffer[4096];
  while (::poll(std::vector<pollfd>{{fd, POLLIN, 0}}.data(), 1, waitMillis) > 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// The door waits once, so that the line's queue goes to the kernel.
void Wait(Line& line) {
  const std::array<InputWatch*, 1> sources = {&line};
  SleepWatching(sources, 0);
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void Send(Line& line, std::string_view text) {
  for (const char c : text) ASSERT_TRUE(line.Transmit(static_cast<std::uint8_t>(c)));
}

class SocketPair : public SocketPairTest {
 protected:
  Line& Open(bool telnet, bool utf8) {
    line_ = MakeDescriptorLine(door_, door_, telnet);
    std::string problem;
    EXPECT_TRUE(line_->Open(problem)) << problem;
    if (utf8) line_->SendUtf8();
    ReadAll(caller_);  // a telnet line's offers
    return *line_;
  }

  std::unique_ptr<Line> line_;
};

struct WireCase {
  const char* what;
  bool telnet;
  bool utf8;
  std::string wire;
};

class LineWire : public SocketPair, public ::testing::WithParamInterface<WireCase> {};

// Box line, accented letter, the no-break space FFh, a colour sequence and
// a line end, as the door sends them.
constexpr std::string_view kDoorBytes = "A\xC9\x82\xFF\x1B[1;33m\r\n";

TEST_P(LineWire, TheCallerReceives) {
  Line& line = Open(GetParam().telnet, GetParam().utf8);
  Send(line, kDoorBytes);
  Wait(line);
  EXPECT_EQ(ReadAll(caller_), GetParam().wire);
  // The same bytes in one run.
  EXPECT_EQ(line.TransmitRun(AsBytes(kDoorBytes)), kDoorBytes.size());
  Wait(line);
  EXPECT_EQ(ReadAll(caller_), GetParam().wire) << "as one run";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineWire,
    ::testing::Values(WireCase{"raw code page 437", false, false, std::string(kDoorBytes)},
                      WireCase{"raw UTF-8", false, true, "A\u2554\u00E9\u00A0\x1B[1;33m\r\n"},
                      WireCase{"telnet code page 437 doubles FFh", true, false,
                               "A\xC9\x82\xFF\xFF\x1B[1;33m\r\n"},
                      WireCase{"telnet UTF-8 has no FFh to double", true, true,
                               "A\u2554\u00E9\u00A0\x1B[1;33m\r\n"}),
    [](const auto& c) { return tembrel::test::CaseName(c.param.what); });

TEST_F(SocketPair, AUtf8LineReceivesTheCallersBytesUnchanged) {
  Line& line = Open(false, true);
  const std::string typed = "\x82\xC3\xA9y\r";
  ASSERT_EQ(::write(caller_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ::poll(nullptr, 0, 5);
  std::string got;
  line.Status();
  while (const auto c = line.Receive()) got.push_back(static_cast<char>(*c));
  EXPECT_EQ(got, typed);
}

// A full queue refuses a character it cannot hold whole, so the caller
// never gets part of one; the room the status reports is room for the
// widest.
TEST_F(SocketPair, AFullUtf8LineTakesEachCharacterWholeOrNotAtAll) {
  int small = 4096;
  ASSERT_EQ(::setsockopt(door_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  Line& line = Open(false, true);
  std::size_t taken = 0;
  while (line.Transmit(taken % 2 == 0 ? 0xC9 : 'a')) {
    ++taken;
    ASSERT_LT(taken, 10'000'000U) << "the output never filled";
  }
  EXPECT_FALSE(line.Status().outputRoom);
  std::string got;
  for (int idle = 0; got.size() < (taken / 2) * 4 + (taken % 2) * 3;) {
    ASSERT_LT(idle, 1000) << "the queue stopped draining";
    const std::string more = ReadAll(caller_);
    idle = more.empty() ? idle + 1 : 0;
    got += more;
    if (more.empty()) ::poll(nullptr, 0, 1);
    Wait(line);
  }
  std::string expected;
  for (std::size_t i = 0; i < taken; ++i) expected += i % 2 == 0 ? "\u2554" : "a";
  EXPECT_EQ(got, expected);
}

TEST(PtyLine, ASerialLineSendsUtf8Too) {
  const std::optional<tembrel::test::PtyMaster> pty = tembrel::test::OpenPtyMaster();
  ASSERT_TRUE(pty);
  const int master = pty->fd;
  {
    auto line = MakeSerialLine(pty->slavePath);
    std::string problem;
    ASSERT_TRUE(line->Open(problem)) << problem;
    line->SendUtf8();
    Send(*line, kDoorBytes);
    Wait(*line);
    EXPECT_EQ(ReadAll(master, 100), "A\u2554\u00E9\u00A0\x1B[1;33m\r\n");
    EXPECT_EQ(line->TransmitRun(AsBytes(kDoorBytes)), kDoorBytes.size());
    Wait(*line);
    EXPECT_EQ(ReadAll(master, 100), "A\u2554\u00E9\u00A0\x1B[1;33m\r\n") << "as one run";
  }
  ::close(master);
}

}  // namespace
}  // namespace dovian::platform::posix
