// A caller's line on a descriptor the board hands down, over a socketpair
// in this process: the test holds the caller's end.
#include "door/platform/posix/lines/line_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/posix/lines/telnet_filter.h"
#include "door/platform/posix/system/input_watch.h"
#include "tests/door/platform/posix/socket_pair.h"

namespace dovian::platform::posix {
namespace {

class SocketLine : public SocketPairTest {
 protected:
  void OpenLine(bool telnet) {
    line_ = MakeDescriptorLine(door_, door_, telnet);
    std::string problem;
    ASSERT_TRUE(line_->Open(problem)) << problem;
  }

  void CallerSends(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::write(caller_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What has reached the caller so far.
  std::vector<std::uint8_t> CallerReads() {
    std::vector<std::uint8_t> got;
    std::uint8_t buffer[4096];
    while (::poll(std::vector<pollfd>{{caller_, POLLIN, 0}}.data(), 1, 0) > 0) {
      const ssize_t n = ::read(caller_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

  void Send(std::string_view text) {
    for (const char c : text) ASSERT_TRUE(line_->Transmit(static_cast<std::uint8_t>(c)));
  }

  // The door waits: a step of `millis`, the line looked after meanwhile.
  void Step(int millis = 0) {
    const std::array<InputWatch*, 1> sources = {line_.get()};
    SleepWatching(sources, millis);
  }

  std::unique_ptr<Line> line_;
};

TEST_F(SocketLine, CarrierIsPresentWhileTheCallerIsThere) {
  OpenLine(false);
  const LineStatus status = line_->Status();
  EXPECT_TRUE(status.carrier);
  EXPECT_FALSE(status.inputReady);
  EXPECT_TRUE(status.outputEmpty);
}

TEST_F(SocketLine, BytesGoBothWaysUnchanged) {
  OpenLine(false);
  Send("Hi\xff\r\n");
  // The bytes wait for the rest of their run until the door waits.
  EXPECT_FALSE(line_->Status().outputEmpty);
  Step();
  EXPECT_TRUE(line_->Status().outputEmpty);
  const std::vector<std::uint8_t> expected = {'H', 'i', 0xFF, '\r', '\n'};
  EXPECT_EQ(CallerReads(), expected);
  CallerSends({'y', 0xFF, '\r', 0});
  Step();
  ASSERT_TRUE(line_->Status().inputReady);
  std::vector<std::uint8_t> got;
  while (const auto c = line_->Receive()) got.push_back(*c);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{'y', 0xFF, '\r', 0}));
}

TEST_F(SocketLine, CallerHangingUpIsALostCarrierForGood) {
  OpenLine(false);
  ::close(caller_);
  caller_ = -1;
  Step();
  EXPECT_FALSE(line_->Status().carrier);
  // Sending into a line whose peer is gone neither kills the process nor
  // stalls the door: the byte is taken and thrown away.
  EXPECT_TRUE(line_->Transmit('x'));
  const LineStatus status = line_->Status();
  EXPECT_FALSE(status.carrier);
  EXPECT_TRUE(status.outputEmpty);
}

TEST_F(SocketLine, WriteToAResetPeerIsALostCarrier) {
  OpenLine(false);
  ::shutdown(caller_, SHUT_RD);
  // The caller reads no more; the door's write fails with EPIPE when the
  // run goes to the kernel.
  for (int i = 0; i < 10 && line_->Status().carrier; ++i) {
    line_->Transmit('x');
    Step();
  }
  EXPECT_FALSE(line_->Status().carrier);
}

// A wait that saw a key takes what the kernel holds in one read; a key
// that comes after that read is taken by the next wait, which it ends at
// once, and none is lost between the two.
TEST_F(SocketLine, AKeyThatComesAfterTheReadIsTakenByTheNextWait) {
  OpenLine(false);
  ASSERT_FALSE(line_->Status().inputReady);
  CallerSends({'a'});
  Step(10);
  EXPECT_EQ(line_->Receive(), std::optional<std::uint8_t>('a'));
  CallerSends({'b', 'c'});
  // Were the line not watched for input now, this would wait its whole
  // time and find nothing.
  const std::array<InputWatch*, 1> sources = {line_.get()};
  WaitForInput(sources, 30000);
  std::vector<std::uint8_t> got;
  while (const auto c = line_->Receive()) got.push_back(*c);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{'b', 'c'}));
  EXPECT_TRUE(line_->Status().carrier);
}

TEST_F(SocketLine, LoweringDtrHangsUp) {
  OpenLine(false);
  line_->SetDtr(false);
  door_ = -1;  // the line has closed it
  EXPECT_FALSE(line_->Status().carrier);
  std::uint8_t byte = 0;
  EXPECT_EQ(::read(caller_, &byte, 1), 0) << "the caller sees the end of the connection";
  // Raising it again does not bring the caller back.
  line_->SetDtr(true);
  EXPECT_FALSE(line_->Status().carrier);
}

TEST_F(SocketLine, FullOutputBufferRefusesUntilTheKernelTakesMore) {
  int small = 4096;
  ASSERT_EQ(::setsockopt(door_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  OpenLine(false);
  std::size_t taken = 0;
  while (line_->Transmit('z')) {
    ++taken;
    ASSERT_LT(taken, 10'000'000U) << "the output never filled";
  }
  LineStatus status = line_->Status();
  EXPECT_FALSE(status.outputEmpty);
  EXPECT_FALSE(status.outputRoom);
  EXPECT_TRUE(status.carrier);
  // The caller reads; in the door's waits the queue drains into the kernel
  // as it accepts bytes.
  std::size_t read = 0;
  while (read < taken) {
    const std::vector<std::uint8_t> got = CallerReads();
    read += got.size();
    Step(got.empty() ? 1 : 0);
  }
  EXPECT_EQ(read, taken);
  EXPECT_TRUE(line_->Status().outputEmpty);
  EXPECT_TRUE(line_->Transmit('z'));
}

TEST_F(SocketLine, PurgedOutputIsNeverSent) {
  int small = 4096;
  ASSERT_EQ(::setsockopt(door_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  OpenLine(false);
  while (line_->Transmit('z')) {
  }
  line_->PurgeOutput();
  EXPECT_TRUE(line_->Status().outputEmpty);
}

// The board shares the descriptor's open file with the door: a door that
// made it non-blocking and was then killed (SIGKILL restores nothing) left
// the board a socket that fails its reads with EAGAIN. The line moves bytes
// call by call without waiting instead, and never touches the flags.
TEST_F(SocketLine, TheBoardsDescriptorKeepsItsFlagsWhileTheLineWorks) {
  const int before = ::fcntl(door_, F_GETFL);
  OpenLine(false);
  Send("ok");
  CallerSends({'y'});
  Step();
  EXPECT_EQ(line_->Receive(), std::optional<std::uint8_t>('y'));
  EXPECT_EQ(line_->Receive(), std::nullopt) << "an empty line answers at once";
  EXPECT_EQ(CallerReads(), (std::vector<std::uint8_t>{'o', 'k'}));
  EXPECT_EQ(::fcntl(door_, F_GETFL), before);
  line_.reset();
  EXPECT_EQ(::fcntl(door_, F_GETFL), before);
}

TEST(DescriptorLine, StandardInputAndOutputPipesKeepTheirFlagsAndNeverWait) {
  int in[2];
  int out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const int inBefore = ::fcntl(in[0], F_GETFL);
  const int outBefore = ::fcntl(out[1], F_GETFL);
  auto line = MakeDescriptorLine(in[0], out[1], false);
  std::string problem;
  ASSERT_TRUE(line->Open(problem)) << problem;
  // Nothing to read, and an output pipe filled up: neither call waits.
  EXPECT_EQ(line->Receive(), std::nullopt);
  std::size_t taken = 0;
  while (line->Transmit('z') && taken < 10'000'000U) ++taken;
  EXPECT_LT(taken, 10'000'000U) << "the output never filled";
  EXPECT_EQ(::fcntl(in[0], F_GETFL), inBefore);
  EXPECT_EQ(::fcntl(out[1], F_GETFL), outBefore);
  line.reset();
  for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
}

// A run of bytes sent between two waits goes to the kernel in one call: on
// a socket that keeps each call's bytes as one packet, the caller gets the
// run as one packet.
TEST(DescriptorLine, BytesSentBetweenTwoWaitsGoToTheKernelInOneCall) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  auto line = MakeDescriptorLine(fds[0], fds[0], false);
  std::string problem;
  ASSERT_TRUE(line->Open(problem)) << problem;
  for (const char c : std::string_view("a whole line\r\n")) {
    ASSERT_TRUE(line->Transmit(static_cast<std::uint8_t>(c)));
  }
  const std::array<InputWatch*, 1> sources = {line.get()};
  SleepWatching(sources, 0);
  char packet[64];
  EXPECT_EQ(::recv(fds[1], packet, sizeof packet, MSG_DONTWAIT), 14);
  EXPECT_EQ(::recv(fds[1], packet, sizeof packet, MSG_DONTWAIT), -1) << "a second packet";
  line.reset();
  ::close(fds[0]);
  ::close(fds[1]);
}

// A run takes what fits the output queue as it stands, each character
// whole, and hands the kernel nothing; the byte that stopped it is left
// for a transmit of its own, which pushes the queue to make room.
TEST(DescriptorLine, ARunTakesWhatFitsTheQueueAsItStandsAndPushesNothing) {
  struct Case {
    const char* what;
    bool telnet;
    bool utf8;
    std::uint8_t byte;
    std::size_t wireBytes;
  };
  const Case cases[] = {
      {"plain bytes", false, false, 'a', 1},
      {"FFh doubled on a telnet line", true, false, 0xFF, 2},
      {"a box character in UTF-8", false, true, 0xC9, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto line = MakeDescriptorLine(fds[0], fds[0], c.telnet);
    std::string problem;
    ASSERT_TRUE(line->Open(problem)) << problem;
    if (c.utf8) line->SendUtf8();
    std::vector<std::uint8_t> got(std::size_t{64} * 1024);
    ::recv(fds[1], got.data(), got.size(), MSG_DONTWAIT);  // a telnet line's offers

    const std::vector<std::uint8_t> bytes(kLineBufferBytes, c.byte);
    const std::size_t fits = kLineBufferBytes / c.wireBytes;
    EXPECT_EQ(line->TransmitRun(bytes), fits);
    EXPECT_EQ(::recv(fds[1], got.data(), got.size(), MSG_DONTWAIT), -1) << "nothing pushed";
    EXPECT_EQ(line->TransmitRun(bytes), 0U) << "the queue is full";
    EXPECT_TRUE(line->Transmit(c.byte));
    const std::array<InputWatch*, 1> sources = {line.get()};
    SleepWatching(sources, 0);
    EXPECT_EQ(::recv(fds[1], got.data(), got.size(), MSG_DONTWAIT),
              static_cast<ssize_t>((fits + 1) * c.wireBytes));
    line.reset();
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

// Between two waits the status answers what the last look found, without
// asking the kernel; the wait that follows a hang-up sees it, also when it
// is a sleep, which still sleeps its whole time rather than ending there.
TEST_F(SocketLine, AHangUpIsSeenByTheNextWaitEvenASleepThatRunsItsWholeTime) {
  OpenLine(false);
  ASSERT_TRUE(line_->Status().carrier);
  ::close(caller_);
  caller_ = -1;
  EXPECT_TRUE(line_->Status().carrier) << "looked at before the door waited";
  const auto before = std::chrono::steady_clock::now();
  Step(10);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(10))
      << "the step sleeps its whole time";
  EXPECT_FALSE(line_->Status().carrier);
}

// A pty handed down as the line passes the caller's bytes raw: no echo, no
// line editing, no line ends changed; the line gives it its settings back.
TEST(DescriptorLine, APtyAsTheLineIsRawWhileTheDoorHasItAndAsBeforeAfter) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int pty = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(pty, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(pty, &before), 0);
  ASSERT_NE(before.c_lflag & (ECHO | ICANON), 0U);
  auto line = MakeDescriptorLine(pty, pty, false);
  std::string problem;
  ASSERT_TRUE(line->Open(problem)) << problem;
  termios during{};
  ASSERT_EQ(::tcgetattr(pty, &during), 0);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0U);
  EXPECT_EQ(during.c_iflag & ICRNL, 0U);
  line.reset();
  termios after{};
  ASSERT_EQ(::tcgetattr(pty, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  ::close(pty);
  ::close(master);
}

TEST(DescriptorLine, ClosedDescriptorDoesNotOpen) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);
  auto line = MakeDescriptorLine(fds[0], fds[0], false);
  std::string problem;
  EXPECT_FALSE(line->Open(problem));
  EXPECT_EQ(problem, "descriptor " + std::to_string(fds[0]) + " is not open");
}

TEST_F(SocketLine, TelnetLineOffersItsOptionsAndFiltersBothWays) {
  OpenLine(true);
  using telnet::kIac;
  EXPECT_EQ(CallerReads(), (std::vector<std::uint8_t>{kIac, telnet::kWill, telnet::kEcho, kIac,
                                                      telnet::kWill, telnet::kSuppressGoAhead}));
  Send("a\xff");
  Step();
  EXPECT_EQ(CallerReads(), (std::vector<std::uint8_t>{'a', 0xFF, 0xFF}));
  // The client's negotiation is answered, its Enter arrives as one CR.
  CallerSends({kIac, telnet::kDo, 24, 'y', '\r', '\n'});
  Step();
  line_->Status();
  std::vector<std::uint8_t> got;
  while (const auto c = line_->Receive()) got.push_back(*c);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{'y', '\r'}));
  EXPECT_EQ(CallerReads(), (std::vector<std::uint8_t>{kIac, telnet::kWont, 24}));
}

TEST_F(SocketLine, TelnetOffersSurviveThePurgeOfTheOpening) {
  line_ = MakeDescriptorLine(door_, door_, true);
  std::string problem;
  ASSERT_TRUE(line_->Open(problem));
  line_->PurgeOutput();  // as the port's opening does right after initialising
  line_->PurgeInput();
  EXPECT_EQ(CallerReads().size(), 6U);
}

TEST_F(SocketLine, PurgedInputStillAnswersNegotiations) {
  OpenLine(true);
  CallerReads();
  CallerSends({'x', telnet::kIac, telnet::kWill, 24, 'y'});
  ::poll(nullptr, 0, 5);
  line_->PurgeInput();
  EXPECT_FALSE(line_->Receive().has_value());
  line_->Status();
  EXPECT_EQ(CallerReads(), (std::vector<std::uint8_t>{telnet::kIac, telnet::kDont, 24}));
}

}  // namespace
}  // namespace dovian::platform::posix
