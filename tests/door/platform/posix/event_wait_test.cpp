// The real machine's one wait, over a socketpair line in this process.
#include "door/platform/posix/system/event_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "door/platform/posix/console/console_screen.h"
#include "door/platform/posix/lines/fossil_config.h"
#include "door/platform/posix/lines/fossil_lines.h"
#include "tests/door/platform/posix/socket_pair.h"

namespace dovian::platform::posix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using F = FossilFunction;

// Sets up lines over door_, a screen on a pipe and a wait that watches both, while the test plays
// the caller on caller_.
class PosixEventWaitTest : public SocketPairTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base set-up returns only from that function; the wrapper makes this
    // one stop as well.
    ASSERT_NO_FATAL_FAILURE(SocketPairTest::SetUp());
    // Small buffers, so that a caller who reads nothing fills them soon.
    const int small = 4096;
    ::setsockopt(door_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(caller_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Nothing here reads this pipe, so a blocking end could hang a write once the pipe was full.
    ASSERT_EQ(::pipe2(screenPipe_, O_NONBLOCK), 0);
    screen_ = std::make_unique<LocalScreen>(screenPipe_[1], false);

    FossilConfig config;
    std::string problem;
    ASSERT_TRUE(ParseFossilConfig("0=fd:" + std::to_string(door_), config, problem)) << problem;
    lines_ = MakeFossilLines(
        &config, screen_.get(), [this] { return hungUp_; }, nullptr, [] {}, [] {});
    ASSERT_EQ(lines_->Call(F::kInitialise, 0, 0), kFossilSignature);
    // The wait holds plain pointers to the lines and the screen, and its lambdas use the fixture,
    // so no Wait may follow the reset in TearDown. The signal is told by counting looks: with
    // signalAfterLooks_ at 1, the first look gives 1 > 1, false, and the second 2 > 1, true.
    events_ = MakePosixEventWait({.always = {lines_.get(), screen_.get()},
                                  .port = [this](std::uint16_t p) { return lines_->Look(p); },
                                  .hungUp = [this] { return ++looks_ > signalAfterLooks_; }});
  }
  void TearDown() override {
    // The lines go first, while the screen they were given still has its pipe open.
    lines_.reset();
    ::close(screenPipe_[0]);
    ::close(screenPipe_[1]);
  }

  // Wait takes a point in time, not a duration, so the span is added to the wait's own clock.
  std::uint64_t In(std::chrono::milliseconds ms) {
    return events_->MonotonicMillis() + static_cast<std::uint64_t>(ms.count());
  }
  // Queues bytes for the caller until the line's queue is full.
  std::size_t FillOutput() {
    std::size_t queued = 0;
    while (lines_->Call(F::kTransmitNoWait, 'x', 0) != 0) ++queued;
    return queued;
  }
  std::string CallerReads() {
    std::string got(1 << 16, '\0');
    // Does not block: an empty result means that nothing was waiting, that the other end has
    // closed or that the call failed.
    const ssize_t n = ::recv(caller_, got.data(), got.size(), MSG_DONTWAIT);
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return got;
  }

  int screenPipe_[2] = {-1, -1};
  bool hungUp_ = false;
  int looks_ = 0;
  // About a thousand million looks, so the signal stays off unless a test lowers this.
  int signalAfterLooks_ = 1 << 30;
  // Members are destroyed in reverse order, so the wait goes before the lines and the screen it
  // points to.
  std::unique_ptr<LocalScreen> screen_;
  std::unique_ptr<FossilLines> lines_;
  std::unique_ptr<EventWait> events_;
};

TEST_F(PosixEventWaitTest, AByteAlreadySentEndsTheWaitAtOnceAndQuietEndsItAtTheDeadline) {
  ASSERT_EQ(::send(caller_, "k", 1, 0), 1);
  const Clock::time_point start = Clock::now();
  // The deadline is far beyond the one second allowed below, so a wait that slept through to it
  // would be noticed.
  EXPECT_EQ(events_->Wait({.input = true}, In(10s)), WaitEnd::kReady);
  EXPECT_LT(Clock::now() - start, 1s);
  // Takes the byte out, or the next wait would find input ready and never reach its deadline.
  EXPECT_EQ(lines_->Call(F::kReceiveWait, 0, 0), 'k');

  const Clock::time_point quiet = Clock::now();
  EXPECT_EQ(events_->Wait({.input = true}, In(80ms)), WaitEnd::kDeadline);
  EXPECT_GE(Clock::now() - quiet, 80ms);
}

TEST_F(PosixEventWaitTest, TheWaitHandsTheQueuedBytesToTheKernelBeforeItWaits) {
  for (const char c : std::string("page")) {
    lines_->Call(F::kTransmitNoWait, static_cast<std::uint8_t>(c), 0);
  }
  EXPECT_EQ(CallerReads(), "") << "a transmit queues; only a wait (or a full queue) sends";
  // This deadline has come already, so the bytes must be sent even by a wait with no time to
  // spend.
  EXPECT_EQ(events_->Wait({.input = true}, In(0ms)), WaitEnd::kDeadline);
  EXPECT_EQ(CallerReads(), "page");
}

TEST_F(PosixEventWaitTest, AHangUpOrTheBoardsSignalEndsAWaitWithoutDeadline) {
  ::close(caller_);
  // Leaves no closed number behind that later code could use or close again.
  caller_ = -1;
  // With no deadline and no caller left to send, only the lost carrier can end this wait.
  EXPECT_EQ(events_->Wait({.input = true, .carrier = true}, kNoDeadline), WaitEnd::kCarrier);
  EXPECT_EQ(events_->Wait({.input = true, .carrier = true}, kNoDeadline), WaitEnd::kCarrier)
      << "a carrier already gone when the wait begins ends it too";
  // Without the carrier flag the closed line ends nothing, nor does it count as input.
  EXPECT_EQ(events_->Wait({.input = true, .carrier = false}, In(30ms)), WaitEnd::kDeadline);
}

TEST_F(PosixEventWaitTest, TheBoardsHangUpSignalEndsAWaitItArrivesIn) {
  signalAfterLooks_ = 1;  // the wait's first look finds none, its next one the signal
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(events_->Wait({.input = true}, In(5s)), WaitEnd::kCarrier);
  EXPECT_LT(Clock::now() - start, 4s);
  // looks_ is already past the limit, so the signal still reads as set throughout this wait.
  EXPECT_EQ(events_->Wait({.input = true}, In(30ms)), WaitEnd::kDeadline)
      << "a signal an earlier wait ended on does not end every wait after it";
}

TEST_F(PosixEventWaitTest, RoomComesWhenTheCallerReadsAndOutputNobodyReadsIsStuck) {
  // The line takes its last byte after this: no wait can call it stuck
  // sooner than 150 ms from here, however long the filling took.
  const Clock::time_point filling = Clock::now();
  ASSERT_GT(FillOutput(), 0u);
  EXPECT_EQ(events_->Wait({.outputRoom = true}, In(30ms)), WaitEnd::kDeadline);

  const Clock::time_point start = Clock::now();
  EXPECT_EQ(events_->Wait({.outputRoom = true, .stuckMillis = 150}, In(10s)), WaitEnd::kStuck);
  EXPECT_GE(Clock::now() - filling, 150ms) << "stuck counts from the last byte the line took";
  EXPECT_LT(Clock::now() - start, 5s);

  // Repeats because one read may not empty the socket, and each read may make room for more.
  while (!CallerReads().empty()) {
  }
  // The line has been stuck for longer than 150 ms by now, yet once the caller has read, room wins
  // over the earlier stall.
  EXPECT_EQ(events_->Wait({.outputRoom = true, .stuckMillis = 150}, In(10s)), WaitEnd::kReady);
}

}  // namespace
}  // namespace dovian::platform::posix
