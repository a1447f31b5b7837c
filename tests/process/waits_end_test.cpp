// How each of the built door's waits ends, seen from outside: a hang-up
// ends a wait the moment it comes, the time-outs end it at their limits on
// the door's own clock, and nothing holds the door for ever: a line or a
// console that has taken nothing for 300 seconds ends the run with 195,
// whatever filled it. The long limits are shown on a clock that libfaketime
// runs fast; without libfaketime the waits are real ones.

#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

// Fast enough that five minutes pass in half a minute, slow enough that a
// second of the door's clock is a tenth of a real one: the test measures
// the moments it compares to within a few milliseconds.
constexpr int kSpeed = 10;

// The unread bytes held at our end of a stream that nobody reads (a socket
// or a pipe), watched from a thread of its own: the last moment their count
// grew is the last moment the door's output was taken.
class TakenWatch {
 public:
  explicit TakenWatch(int fd) : fd_(fd), thread_([this] { Loop(); }) {}
  ~TakenWatch() {
    stop_ = true;
    thread_.join();
  }
  TakenWatch(const TakenWatch&) = delete;
  TakenWatch& operator=(const TakenWatch&) = delete;

  Clock::time_point lastTaken() const { return Clock::time_point(Clock::duration(last_.load())); }
  int held() const { return held_.load(); }

 private:
  void Loop() {
    while (!stop_) {
      int now = 0;
      if (::ioctl(fd_, FIONREAD, &now) == 0 && now != held_.load()) {
        held_ = now;
        last_ = Clock::now().time_since_epoch().count();
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  int fd_;
  std::atomic<int> held_{0};
  std::atomic<Clock::rep> last_{Clock::now().time_since_epoch().count()};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Seconds of the door's clock between `from` and `to`.
double DoorSeconds(Clock::time_point from, Clock::time_point to) {
  const double real = std::chrono::duration<double>(to - from).count();
  return kFakeTimeLibrary.empty() ? real : real * kSpeed;
}

class WaitsEndTest : public BoardDoorTest {
 protected:
  void StartOnSocket(const boardkit::FileList& list, DoorOptions options = {}) {
    options.fossil = "0=fd:3";
    options.callerOnDescriptor3 = true;
    StartDoor(list, BoardCaller{.ansi = false}, options);
  }
  Channel& Line() { return door_->caller(); }

  // Waits for the door's end at most `doorTime` of its clock and a guard
  // on top; the moment it ended.
  std::optional<int> WaitForEnd(std::chrono::seconds doorTime, Clock::time_point& ended) {
    const auto status = door_->Wait(OnDoorClock(doorTime, kSpeed) + kGuard);
    ended = Clock::now();
    return status;
  }
};

// A hang-up the moment the prompt's last byte arrived: the door already
// waits for the key, or is about to, and ends with the status of a lost
// carrier there (8 at "More", 192 at the date prompt's line read), at once
// and not at a time-out.
struct AtOnceCase {
  const char* name;
  bool atMore;
  int status;
};

void PrintTo(const AtOnceCase& c, std::ostream* out) {
  *out << c.name;
}

class HangUpAtOnceTest : public WaitsEndTest, public testing::WithParamInterface<AtOnceCase> {};

TEST_P(HangUpAtOnceTest, AHangUpAtAPromptEndsTheRunWithItsStatusAtOnce) {
  const AtOnceCase& c = GetParam();
  StartOnSocket(LongList(30));
  ASSERT_TRUE(Line().WaitFor(kDatePrompt)) << door_->Transcript();
  if (c.atMore) {
    ASSERT_TRUE(Line().Send("\r"));
    ASSERT_TRUE(Line().WaitFor(MorePromptAfter(kEntriesOnFirstPage))) << door_->Transcript();
  }
  Line().HangUp();
  // Well inside the two-minute input time-out.
  EXPECT_TRUE(ExitedWith(door_->Wait(), c.status)) << door_->Transcript();
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

INSTANTIATE_TEST_SUITE_P(DatePrompt, HangUpAtOnceTest,
                         testing::Values(AtOnceCase{"AtTheDatePrompt", false, 192}),
                         [](const testing::TestParamInfo<AtOnceCase>& p) {
                           return std::string(p.param.name);
                         });
// The prompt goes out as the door begins to wait for the key, so the
// hang-up finds it waiting there.
INSTANTIATE_TEST_SUITE_P(MorePrompt, HangUpAtOnceTest,
                         testing::Values(AtOnceCase{"AtTheMorePrompt", true, 8}),
                         [](const testing::TestParamInfo<AtOnceCase>& p) {
                           return std::string(p.param.name);
                         });

// A caller who types nothing at the date prompt: 193 once the two minutes
// have passed on the door's clock, not before.
TEST_F(WaitsEndTest, ACallerWhoTypesNothingIsGivenUpWith193AfterTwoMinutes) {
  DoorOptions options;
  options.clockSpeed = kSpeed;
  StartOnSocket(ShortList(), options);
  ASSERT_TRUE(Line().WaitFor(kDatePrompt)) << door_->Transcript();
  const auto prompted = Clock::now();

  Clock::time_point ended;
  EXPECT_TRUE(ExitedWith(WaitForEnd(150s, ended), 193)) << door_->Transcript();
  EXPECT_GE(DoorSeconds(prompted, ended), 119.0);
  EXPECT_TRUE(door_->screen().WaitFor("Runtime error 193 at ", 1s)) << door_->Transcript();
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

// A caller on a socket with small buffers who types a flood of keys at the
// date prompt and reads nothing: the door echoes what it takes until the
// line holds no more, and 300 seconds after the line took its last byte
// the run ends with 195 (each echoed key once waited out its own send limit
// and was dropped, and the door ran for hours).
TEST_F(WaitsEndTest, AFloodingCallerWhoReadsNothingIsGivenUpWith195) {
  DoorOptions options;
  options.lineBufferBytes = 4096;
  options.clockSpeed = kSpeed;
  StartOnSocket(ShortList(), options);
  ASSERT_TRUE(Line().WaitFor(kDatePrompt)) << door_->Transcript();
  Line().PauseReading();
  const TakenWatch taken(Line().fd());
  std::thread flood([this] { Line().Send(std::string(200000, '1'), OnDoorClock(400s, kSpeed)); });

  Clock::time_point ended;
  const auto status = WaitForEnd(400s, ended);
  flood.join();
  EXPECT_TRUE(ExitedWith(status, 195)) << door_->Transcript();
  EXPECT_GT(taken.held(), 0) << "the door echoed nothing";
  EXPECT_NEAR(DoorSeconds(taken.lastTaken(), ended), 300.0, 1.0);
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

// The local line whose standard output is a pipe nobody reads, standard
// input answering Y at every "More" of a list of 100,000 new entries: the
// screen is the caller's, so it keeps every byte, and 300 seconds after it
// took its last one the run ends with 195 (it used to hold the door for
// ever).
TEST_F(WaitsEndTest, ALocalLineWhoseScreenIsNeverReadIsGivenUpWith195) {
  constexpr int kEntries = 100000;
  DoorOptions options;
  options.console = Console::kStalledScreen;
  options.clockSpeed = kSpeed;
  StartDoor(LongList(kEntries), BoardCaller{.ansi = false}, options);
  const TakenWatch taken(door_->screen().fd());
  const int prompts = (kEntries - kEntriesOnFirstPage) / kEntriesOnLaterPages + 1;
  ASSERT_TRUE(door_->keyboard().Send("\r" + std::string(static_cast<std::size_t>(prompts), 'Y')));

  Clock::time_point ended;
  EXPECT_TRUE(ExitedWith(WaitForEnd(400s, ended), 195)) << door_->Transcript();
  EXPECT_GT(taken.held(), 0) << "the screen got nothing";
  EXPECT_NEAR(DoorSeconds(taken.lastTaken(), ended), 300.0, 1.0);
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

}  // namespace
}  // namespace tembrel::process_test
