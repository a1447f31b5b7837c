// The sysop's screen on a pipe of 4 KiB that the test reads only when it
// says so: a stalled screen.
#include "door/platform/posix/console/console_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace dovian::platform::posix {
namespace {

class StalledScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
    ASSERT_GT(::fcntl(fds_[0], F_SETPIPE_SZ, 4096), 0);
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);  // the test's end only
  }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

  // Everything the pipe holds now.
  std::string Drain() {
    std::string got;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  static std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }

  int fds_[2] = {-1, -1};
};

// The echo of a caller's session may fall behind only so far; what is
// kept is the oldest part, in order, up to the byte that finds the screen
// at the bound (however the echo is cut into pieces), and the screen's
// own texts after it are never dropped.
TEST_F(StalledScreen, EchoBeyondTheBoundIsDroppedAndTextsAreNot) {
  LocalScreen screen(fds_[1], false);
  std::string echoed;
  for (int i = 0; echoed.size() < 4 * kScreenBehindBytes; ++i) {
    const std::string piece = "line " + std::to_string(i) + "\r\n";
    screen.Echo(Bytes(piece));
    echoed += piece;
  }
  screen.Push();
  EXPECT_TRUE(screen.Holding());
  std::string shown = Drain();
  while (screen.Holding()) {
    screen.Push();
    shown += Drain();
  }
  EXPECT_LE(shown.size(), kScreenBehindBytes + 4096);
  EXPECT_GE(shown.size(), kScreenBehindBytes);
  EXPECT_EQ(shown, echoed.substr(0, shown.size())) << "the oldest echo, in order";

  // The third piece finds the screen at the bound: the push makes room for
  // the pipe's worth of it, and the rest is dropped.
  for (int i = 0; i < 3; ++i) screen.Echo(Bytes(std::string(kScreenBehindBytes / 2, 'e')));
  std::string rest = Drain();
  // A text is kept even when it comes beyond the bound.
  screen.Show(Bytes("Runtime error 195 at here.\r\n"));
  while (screen.Holding()) {
    screen.Push();
    rest += Drain();
  }
  EXPECT_EQ(rest, std::string(kScreenBehindBytes + 4096, 'e') + "Runtime error 195 at here.\r\n");
}

// At the end of the run the screen is waited for, but not for ever.
TEST_F(StalledScreen, TheLastFlushWaitsNoLongerThanItsLimit) {
  LocalScreen screen(fds_[1], false);
  screen.Echo(Bytes(std::string(16 * 1024, 'x')));
  const auto before = std::chrono::steady_clock::now();
  screen.Flush(std::chrono::milliseconds(200));
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_GE(took, std::chrono::milliseconds(200));
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_FALSE(screen.Holding()) << "what the screen did not take is let go";
  EXPECT_EQ(::fcntl(fds_[1], F_GETFL) & O_NONBLOCK, 0) << "the board's end keeps its flags";
}

// The screen's own texts and the local line's session are kept, and a
// write beyond the bound waits for the screen: while it takes something,
// and at most the stuck limit once it takes nothing. Then the door goes on
// with the bound's worth held, and the screen says since when it took
// nothing, for the local line to report its output as stuck.
TEST_F(StalledScreen, AWriteWaitsForAScreenThatTakesNothingNoLongerThanTheStuckLimit) {
  constexpr std::chrono::milliseconds kLimit{200};
  LocalScreen screen(fds_[1], false, nullptr, nullptr, kLimit);
  EXPECT_FALSE(screen.HeldSince().has_value()) << "nothing held";
  const auto before = std::chrono::steady_clock::now();
  screen.Keep(Bytes(std::string(2 * kScreenBehindBytes, 'k')));
  const auto after = std::chrono::steady_clock::now();

  EXPECT_GE(after - before, kLimit) << "it waited for the screen";
  ASSERT_TRUE(screen.HeldSince().has_value());
  EXPECT_LE(*screen.HeldSince(), after - kLimit) << "taken nothing for the limit";
  EXPECT_TRUE(screen.Holding());
  std::string shown = Drain();
  while (screen.Holding()) {
    screen.Push();
    shown += Drain();
  }
  EXPECT_EQ(shown.size(), kScreenBehindBytes + 4096) << "the pipe's and the bound's worth";
  EXPECT_FALSE(screen.HeldSince().has_value());
}

// A screen that takes a little now and then is no stuck screen: each byte
// it takes starts its time again.
TEST_F(StalledScreen, EachByteTheScreenTakesStartsItsTimeAgain) {
  LocalScreen screen(fds_[1], false);
  screen.Echo(Bytes(std::string(std::size_t{16} * 1024, 'x')));
  screen.Push();  // the pipe takes its 4 KiB
  ASSERT_TRUE(screen.HeldSince().has_value());
  const auto first = *screen.HeldSince();
  ASSERT_FALSE(Drain().empty());
  screen.Push();
  ASSERT_TRUE(screen.HeldSince().has_value());
  EXPECT_GT(*screen.HeldSince(), first);
}

// The board's hang-up ends the wait for a stalled screen at once: the
// run then ends as a hang-up, not five minutes later.
TEST_F(StalledScreen, AGiveUpEndsTheWaitForAStalledScreen) {
  int asked = 0;
  LocalScreen screen(fds_[1], false, nullptr, [&] { return ++asked > 2; });
  screen.Keep(Bytes(std::string(2 * kScreenBehindBytes, 'k')));
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(screen.Holding());
}

// A screen that is the caller's and takes nothing ends the run; the
// sysop's screen beside a caller's line never does, it is only let go.
struct StuckCase {
  const char* name;
  bool callers;
  int stuckCalls;
};

class StuckScreen : public StalledScreen, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckScreen, OnlyTheCallersStuckScreenEndsTheRun) {
  LocalScreen screen(fds_[1], false, nullptr, nullptr, std::chrono::milliseconds(100));
  int stuck = 0;
  screen.WhenCallersScreenIsStuck([&] { ++stuck; });
  const std::string text(2 * kScreenBehindBytes, 's');
  if (GetParam().callers) {
    screen.Session(Bytes(text));
  } else {
    screen.Keep(Bytes(text));
  }
  EXPECT_EQ(stuck, GetParam().stuckCalls);
  EXPECT_EQ(screen.Holding(), !GetParam().callers) << "the caller's stuck screen holds nothing";
}

INSTANTIATE_TEST_SUITE_P(Screens, StuckScreen,
                         ::testing::Values(StuckCase{"TheLocalLinesSession", true, 1},
                                           StuckCase{"TheSysopsTexts", false, 0}),
                         [](const ::testing::TestParamInfo<StuckCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace dovian::platform::posix
