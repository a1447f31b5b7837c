// The driver functions as the library calls them, answered from the lines
// the FOSSIL variable describes.
#include "door/platform/posix/lines/fossil_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dovian::platform::posix {
namespace {

using F = FossilFunction;

// The local screen on a pipe whose other end the test reads.
struct ScreenPipe {
  ScreenPipe() {
    if (::pipe2(fds, O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
  }
  ~ScreenPipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

class PosixFossilDriver : public ::testing::Test {
 protected:
  // What the screen has shown once the door waits.
  std::string Shown() {
    screen_.Push();
    std::string got(4096, '\0');
    const ssize_t n = ::read(pipe_.fds[0], got.data(), got.size());
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return got;
  }

  std::unique_ptr<FossilLines> Make(const char* value, bool withScreen = true) {
    FossilConfig config;
    std::string problem;
    const bool good = ParseFossilConfig(value, config, problem);
    return MakeFossilLines(
        good ? &config : nullptr, withScreen ? &screen_ : nullptr, [this] { return hungUp_; },
        [this](const std::string& text) { reports_.push_back(text); },
        [this] {
          ++consoleUtf8Calls_;
          screen_.ShowUtf8();
        },
        [this] { consoleIsLine_ = true; });
  }

  ScreenPipe pipe_;
  LocalScreen screen_{pipe_.fds[1], false};
  bool hungUp_ = false;
  bool consoleIsLine_ = false;
  std::vector<std::string> reports_;
  int consoleUtf8Calls_ = 0;
};

constexpr std::uint16_t kLocalStatus = kStatusOutputEmpty | 0x2000 | 0x0008;

TEST_F(PosixFossilDriver, UnlistedPortIsTheLocalLine) {
  auto driver = Make("1=none");
  EXPECT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
  EXPECT_EQ(driver->Call(F::kStatus, 0, 0), kLocalStatus);  // never a carrier, never input
  EXPECT_EQ(driver->Call(F::kTransmitNoWait, 'x', 0), 1);
  EXPECT_EQ(driver->Call(F::kReceiveWait, 0, 0), 0) << "nothing can come: no wait";
  driver->Call(F::kLocalWrite, 'h', 0);
  driver->Call(F::kLocalWrite, 0xC9, 0);
  EXPECT_EQ(Shown(), "h\xC9");
}

// On the local line the screen is the caller's: what it has not yet taken
// is the line's output, and a screen that takes nothing is a stuck line.
TEST_F(PosixFossilDriver, TheLocalLinesOutputIsWhatItsScreenHolds) {
  auto driver = Make("");
  ASSERT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
  EXPECT_FALSE(driver->Look(0).heldSince.has_value());
  driver->Call(F::kLocalWrite, 'h', 0);
  EXPECT_EQ(driver->Call(F::kStatus, 0, 0) & kStatusOutputEmpty, 0) << "the screen holds 'h'";
  ASSERT_TRUE(driver->Look(0).heldSince.has_value());
  EXPECT_EQ(driver->Look(0).heldSince, screen_.HeldSince());
  EXPECT_EQ(Shown(), "h");
  EXPECT_EQ(driver->Call(F::kStatus, 0, 0), kLocalStatus);
  EXPECT_FALSE(driver->Look(0).heldSince.has_value());
}

// The local line has no carrier to lose: the board's SIGHUP brings one, a
// change the library sees as it sees a carrier lost on a caller's line.
TEST_F(PosixFossilDriver, TheBoardsHangUpChangesTheLocalLinesCarrier) {
  auto driver = Make("");
  ASSERT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
  EXPECT_EQ(driver->Call(F::kStatus, 0, 0) & kStatusCarrier, 0);
  hungUp_ = true;
  EXPECT_NE(driver->Call(F::kStatus, 0, 0) & kStatusCarrier, 0);
  EXPECT_TRUE(driver->Look(0).carrier);
}

TEST_F(PosixFossilDriver, UnsetVariableMakesEveryPortLocal) {
  auto driver = Make("");
  for (const int port : {0, 7, 15, 65535}) {
    EXPECT_EQ(driver->Call(F::kInitialise, 0, static_cast<std::uint16_t>(port)), kFossilSignature)
        << port;
  }
}

// A port FOSSIL does not list is the local line; while FOSSIL is set that is
// a mistake the sysop hears of, once, with the ports it does list.
TEST_F(PosixFossilDriver, AnUnlistedPortIsReportedOnceWhileFossilIsSet) {
  const struct {
    const char* value;
    const char* listed;
  } cases[] = {
      {"", "no port"},
      {"1=none", "only port 1"},
      {"3=none,1=none", "only ports 1, 3"},
      {"1=none,2=none,3=none,4=none,5=none,6=none,7=none,8=none,9=none,10=none",
       "only ports 1, 2, 3, 4, 5, 6, 7, 8, ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    reports_.clear();
    auto driver = Make(c.value);
    EXPECT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
    EXPECT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
    EXPECT_EQ(reports_, std::vector<std::string>{std::string("FOSSIL port 0: FOSSIL lists ") +
                                                 c.listed + "; the door runs on the local line."});
  }
  // Unset: the sysop's own test at the board's keyboard.
  reports_.clear();
  const FossilConfig unset;
  auto driver = MakeFossilLines(
      &unset, &screen_, [] { return false; },
      [this](const std::string& text) { reports_.push_back(text); }, [] {}, [] {});
  EXPECT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
  EXPECT_EQ(reports_, std::vector<std::string>{});
}

TEST_F(PosixFossilDriver, NoneAnswersNothing) {
  auto driver = Make("0=none");
  EXPECT_NE(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
  EXPECT_EQ(driver->Call(F::kStatus, 0, 0), 0);
  driver->Call(F::kLocalWrite, 'x', 0);
  EXPECT_EQ(Shown(), "");
}

TEST_F(PosixFossilDriver, MalformedVariableLeavesNoPortAnswering) {
  auto driver = Make("0=fd:");
  for (const int port : {0, 1, 7}) {
    EXPECT_NE(driver->Call(F::kInitialise, 0, static_cast<std::uint16_t>(port)), kFossilSignature)
        << port;
  }
}

TEST_F(PosixFossilDriver, ConsoleThatIsTheLineShowsNoLocalEcho) {
  auto driver = Make("", false);
  driver->Call(F::kLocalWrite, 'x', 0);
  EXPECT_EQ(Shown(), "");
}

// /U converts the port's line; the console writes UTF-8 only where it is
// the caller's only way: on the local line, or when a line is the
// process's own standard input or output.
TEST_F(PosixFossilDriver, Utf8TurnsTheConsoleToUtf8OnlyWhereTheConsoleIsTheCallers) {
  const struct {
    const char* fossil;
    bool consoleTold;
  } cases[] = {
      {"1=none", true},  {"0=stdio", true}, {"0=fd:1", true},
      {"0=none", false}, {"0=", false},     {"1=fd:1,0=none", false},
  };
  for (const auto& c : cases) {
    consoleUtf8Calls_ = 0;
    Make(c.fossil)->SendUtf8(0);
    EXPECT_EQ(consoleUtf8Calls_, c.consoleTold ? 1 : 0) << c.fossil;
  }
}

TEST_F(PosixFossilDriver, Utf8LineConvertsWhileTheLocalEchoKeepsCodePage437) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const std::string value = "0=fd:" + std::to_string(fds[0]);
  auto driver = Make(value.c_str());
  driver->SendUtf8(0);
  ASSERT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
  EXPECT_EQ(driver->Call(F::kTransmitNoWait, 0xC9, 0), 1);
  driver->Call(F::kLocalWrite, 0xC9, 0);
  const std::array<InputWatch*, 1> sources = {driver.get()};
  SleepWatching(sources, 0);
  char got[8] = {};
  const ssize_t n = ::read(fds[1], got, sizeof got);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)), "\u2554");
  EXPECT_EQ(Shown(), "\xC9");
  EXPECT_EQ(consoleUtf8Calls_, 0);
  driver.reset();
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(PosixFossilDriver, LineThatCannotOpenIsReportedOnce) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);
  const std::string value = "0=fd:" + std::to_string(fds[0]);
  auto driver = Make(value.c_str());
  EXPECT_EQ(driver->Call(F::kInitialise, 0, 0), 0);
  EXPECT_EQ(driver->Call(F::kInitialise, 0, 0), 0);
  EXPECT_EQ(reports_, std::vector<std::string>{"FOSSIL port 0: descriptor " +
                                               std::to_string(fds[0]) + " is not open"});
}

TEST_F(PosixFossilDriver, DescriptorLineHasACarrierUntilTheBoardHangsUp) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const std::string value = "0=fd:" + std::to_string(fds[0]);
  auto driver = Make(value.c_str());
  ASSERT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
  EXPECT_NE(driver->Call(F::kStatus, 0, 0) & kStatusCarrier, 0);
  EXPECT_EQ(driver->Call(F::kTransmitNoWait, 'o', 0), 1);
  EXPECT_EQ(driver->Call(F::kTransmitNoWait, 'k', 0), 1);
  // The bytes wait for the rest of their run until the door waits.
  EXPECT_EQ(driver->Call(F::kStatus, 0, 0) & kStatusOutputEmpty, 0);
  const std::array<InputWatch*, 1> sources = {driver.get()};
  SleepWatching(sources, 0);
  EXPECT_NE(driver->Call(F::kStatus, 0, 0) & kStatusOutputEmpty, 0);
  char got[2] = {};
  ASSERT_EQ(::read(fds[1], got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "ok");
  ASSERT_EQ(::write(fds[1], "y", 1), 1);
  SleepWatching(sources, 0);
  EXPECT_NE(driver->Call(F::kStatus, 0, 0) & kStatusInputReady, 0);
  EXPECT_EQ(driver->Call(F::kReceiveWait, 0, 0), 'y');
  // SIGHUP from the board takes the carrier of every line away.
  hungUp_ = true;
  EXPECT_EQ(driver->Call(F::kStatus, 0, 0) & kStatusCarrier, 0);
  driver.reset();
  ::close(fds[0]);
  ::close(fds[1]);
}

// A run goes to a line with a carrier in one piece, its echo to the screen
// as the caller's session; without a carrier (the board's hang-up, the
// local line) the driver takes no run, and the library sends byte by byte.
TEST_F(PosixFossilDriver, ARunGoesOnlyToALineWithACarrierAndItsEchoToTheScreen) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const std::string value = "0=fd:" + std::to_string(fds[0]);
  auto driver = Make(value.c_str());
  ASSERT_EQ(driver->Call(F::kInitialise, 0, 1), kFossilSignature);
  ASSERT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
  const std::string_view text = "New files\r\n";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  const RunSent all = driver->TransmitRun(bytes, true, 0);
  EXPECT_EQ(all.bytes, text.size());
  EXPECT_TRUE(all.carrier);
  EXPECT_EQ(driver->TransmitRun(bytes.first(4), false, 0).bytes, 4U) << "unechoed";
  EXPECT_EQ(driver->TransmitRun(bytes, true, 1).bytes, 0U) << "the local line";
  hungUp_ = true;
  EXPECT_EQ(driver->TransmitRun(bytes, true, 0).bytes, 0U) << "hung up";
  hungUp_ = false;
  const std::array<InputWatch*, 1> sources = {driver.get()};
  SleepWatching(sources, 0);
  char got[64] = {};
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(::read(fds[1], got, sizeof got))),
            "New files\r\nNew ");
  EXPECT_EQ(Shown(), text);
  driver.reset();
  ::close(fds[0]);
  ::close(fds[1]);
}

// A board's socket, handed down for one call, is the port's telnet line
// whatever FOSSIL lists there: the door offers its telnet options on it.
TEST_F(PosixFossilDriver, ABoundSocketIsTheTelnetLineWhateverFossilSaysOfThePort) {
  for (const char* value : {"0=none", "1=none", "", "0=/dev/ttyS9"}) {
    SCOPED_TRACE(value);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto driver = Make(value);
    driver->Call(F::kStatus, 0, 0);  // the port as it was before the binding
    std::string why;
    ASSERT_TRUE(driver->BindTelnet(0, fds[0], why)) << why;
    ASSERT_EQ(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
    EXPECT_NE(driver->Call(F::kStatus, 0, 0) & kStatusCarrier, 0);
    EXPECT_EQ(driver->Call(F::kTransmitNoWait, 0xFF, 0), 1);
    const std::array<InputWatch*, 1> sources = {driver.get()};
    SleepWatching(sources, 0);
    std::string got(64, '\0');
    const ssize_t n = ::read(fds[1], got.data(), got.size());
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    // WILL ECHO, WILL SUPPRESS-GO-AHEAD, then the byte FFh doubled.
    EXPECT_EQ(got, "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFF");
    EXPECT_FALSE(consoleIsLine_);
    EXPECT_EQ(reports_, std::vector<std::string>{});
    driver.reset();
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST_F(PosixFossilDriver, AHandleThatCannotBeACallersLineIsRefusedWithItsReason) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  int closed[2];
  ASSERT_EQ(::pipe(closed), 0);
  ::close(closed[0]);
  ::close(closed[1]);
  const struct {
    int fd;
    std::string why;
  } cases[] = {
      {pipeFds[0], "is a pipe"},
      {closed[0], "is not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto driver = Make("0=none");
    std::string why;
    EXPECT_FALSE(driver->BindTelnet(0, c.fd, why));
    EXPECT_EQ(why, "descriptor " + std::to_string(c.fd) + " " + c.why +
                       ", not a connected socket, tty or pty");
    // The port stays as FOSSIL made it.
    EXPECT_NE(driver->Call(F::kInitialise, 0, 0), kFossilSignature);
  }
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

// A board whose door runs on the caller's socket as standard input and
// output, and says so in door32.sys, has no console apart from the line.
TEST_F(PosixFossilDriver, ABoundHandleThatIsTheConsoleDropsTheEchoAndTheKeyboard) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const int savedStdin = ::dup(0);
  ASSERT_GE(savedStdin, 0);
  ASSERT_EQ(::dup2(fds[0], 0), 0);
  auto driver = Make("");
  std::string why;
  // Descriptor 0 itself, and a duplicate of it under another number.
  const int copy = ::dup(0);
  EXPECT_TRUE(driver->BindTelnet(1, copy, why)) << why;
  EXPECT_TRUE(consoleIsLine_);
  driver->Call(F::kLocalWrite, 'x', 1);
  EXPECT_EQ(Shown(), "");
  ::close(copy);
  ASSERT_EQ(::dup2(savedStdin, 0), 0);
  ::close(savedStdin);
  driver.reset();
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace dovian::platform::posix
