// The built door with the caller's socket on its standard descriptors, as
// inetd, xinetd and a systemd socket unit start it (the socket on 0, 1 and
// 2), or as a board that hands the socket down under a number of its own
// and as standard input, output or error too.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"
#include "tests/support/case_name.h"

namespace tembrel::process_test {
namespace {

const std::string kBannerLine = "Tembrel! 1.01 - An Ulvara util for Opus 1.1x\r\n";

struct SocketCase {
  const char* what;
  std::string fossil;
  bool onDescriptor3;
  std::vector<int> alsoOn;  // the door's standard descriptors that are the socket
};

// Names the case in failure messages.
void PrintTo(const SocketCase& c, std::ostream* out) {
  *out << c.what;
}

class CallerSocketConsoleTest : public BoardDoorTest,
                                public testing::WithParamInterface<SocketCase> {
 protected:
  // Runs a whole short call on the socket of `c`, the caller pressing
  // Enter at each prompt, and gives what the caller received.
  std::string Call(const SocketCase& c, std::vector<std::string> arguments) {
    DoorOptions options;
    options.arguments = std::move(arguments);
    options.fossil = c.fossil;
    options.callerOnDescriptor3 = c.onDescriptor3;
    options.callerAlsoOn = c.alsoOn;
    StartDoor(ShortList(), {}, options);
    AnswerOn(door_->caller(), door_->caller(), kDatePrompt, "\r\n");
    AnswerOn(door_->caller(), door_->caller(), kPressEnter, "\r\n");
    EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
    EXPECT_TRUE(door_->caller().WaitForEnd()) << door_->Transcript();
    return door_->caller().Received();
  }
};

// The door tells the sysop on standard error what the caller need not see
// (here: that the record wants /Y on a clock of this century); where
// standard error is the caller's socket those lines used to land in the
// middle of the caller's screen. They go to syslog there instead.
TEST_P(CallerSocketConsoleTest, TheSysopsLinesOnStandardErrorNeverReachTheCallersScreen) {
  const std::string line = Call(GetParam(), {"FILES.LST", "TEMBREL.LOG", "/R"});
  EXPECT_EQ(line.find("tembrel: "), std::string::npos) << Printable(line);
  EXPECT_TRUE(InOrder(line, {kBannerLine, kDatePrompt, "NEWFILE1.ZIP", "End list.", kPressEnter}))
      << Printable(line);
  EXPECT_EQ(Occurrences(line, kBannerLine), 1) << Printable(line);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, CallerSocketConsoleTest,
    testing::Values(SocketCase{"inetd telnet", "0=telnet:0", false, {0, 1, 2}},
                    SocketCase{"socat raw", "0=stdio", false, {0, 1, 2}},
                    SocketCase{"fd 3 and standard error", "0=fd:3", true, {2}},
                    SocketCase{"telnet 3 and all three", "0=telnet:3", true, {0, 1, 2}}),
    [](const auto& c) { return tembrel::test::CaseName(c.param.what); });

class SocketAlsoConsoleTest : public CallerSocketConsoleTest {};

// A socket named as fd:3 or telnet:3 that is standard input and output
// too used to get every byte twice (the line, and the local echo to
// standard output), and the console read the caller's keys as the sysop's.
TEST_P(SocketAlsoConsoleTest, ASocketThatIsAlsoTheConsoleGetsEachByteOnce) {
  const std::string line = Call(GetParam(), {"FILES.LST", "TEMBREL.LOG"});
  for (const std::string& once : {kBannerLine, kDatePrompt, std::string("NEWFILE1.ZIP"),
                                  std::string("End list."), kPressEnter}) {
    EXPECT_EQ(Occurrences(line, once), 1) << Printable(once) << "\n" << Printable(line);
  }
  EXPECT_TRUE(door_->errors().WaitForEnd());
  EXPECT_EQ(door_->errors().Received(), "");
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 2 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
}

INSTANTIATE_TEST_SUITE_P(Lines, SocketAlsoConsoleTest,
                         testing::Values(SocketCase{"fd 3", "0=fd:3", true, {0, 1}},
                                         SocketCase{"telnet 3", "0=telnet:3", true, {0, 1}}),
                         [](const auto& c) { return tembrel::test::CaseName(c.param.what); });

}  // namespace
}  // namespace tembrel::process_test
