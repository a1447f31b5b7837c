// The built door on the caller's socket as a board of today hands it down in
// door32.sys: comm type 2 and the socket's descriptor, with FOSSIL unset,
// whether the socket is descriptor 3 or the door's standard input and
// output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"
#include "tests/support/case_name.h"
#include "tools/boardkit/door32_sys.h"
#include "tools/boardkit/door_sys.h"

namespace tembrel::process_test {
namespace {

// The options a telnet line offers when it opens: WILL ECHO, WILL
// SUPPRESS-GO-AHEAD.
const std::string kTelnetOffer = "\xFF\xFB\x01\xFF\xFB\x03";
const std::string kBannerLine = "Tembrel! 1.01 - An Ulvara util for Opus 1.1x\r\n";

class Door32SysLineTest : public BoardDoorTest {
 protected:
  void WriteFile(const std::string& name, const std::string& text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ASSERT_TRUE(boardkit::WriteBoardFile(board_.path() / name, bytes));
  }
  void Start(const DoorOptions& options) {
    ASSERT_TRUE(WriteBoard(board_.path(), ShortList()));
    door_ = std::make_unique<DoorRun>(board_.path(), options);
    ASSERT_TRUE(door_->started());
  }
};

TEST_F(Door32SysLineTest, ASocketHandedDownOnDescriptor3IsTheTelnetLineWithFossilUnset) {
  WriteFile("door32.sys", boardkit::Door32SysText({.commType = "2", .handle = "3"}));
  DoorOptions options;
  options.arguments = {"FILES.LST", "TEMBREL.LOG", "/D"};
  options.callerOnDescriptor3 = true;
  Start(options);

  // door32.sys holds no date: without the record every call is a first one.
  AnswerOn(door_->caller(), door_->caller(), kPressEnter, "\r\n");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 1)) << door_->Transcript();
  EXPECT_TRUE(door_->screen().WaitForEnd());
  EXPECT_TRUE(door_->errors().WaitForEnd());

  const std::string line = door_->caller().Received();
  EXPECT_TRUE(line.starts_with(kTelnetOffer)) << Printable(line);
  EXPECT_TRUE(InOrder(line, {kBannerLine, "( 1 Jan 70).",
                             "Since this is your first visit, all files are new.", kPressEnter}))
      << door_->Transcript();
  // The sysop's screen shows the call; standard error says what is missing.
  EXPECT_NE(door_->screen().Received().find("first visit"), std::string::npos);
  EXPECT_NE(door_->errors().Received().find("door32.sys holds no date"), std::string::npos)
      << door_->Transcript();
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 0 files found.",
                                             "+ TEMBREL John Doe: First time user."}));
}

// Mystic on Linux runs its doors on the caller's socket and says handle 0:
// the door must not echo every byte to the caller a second time, nor read
// the caller's keys as the sysop's.
TEST_F(Door32SysLineTest, TheSocketAsStandardInputAndOutputGetsEachByteOnce) {
  WriteFile("Door.Sys", boardkit::DoorSysText({.lastCallDate = "04/01/91", .lineEnd = "\n"}));
  WriteFile("DOOR32.SYS", boardkit::Door32SysText({.commType = "2", .handle = "0"}));
  DoorOptions options;
  options.arguments = {"FILES.LST", "TEMBREL.LOG", "/D"};
  options.callerAlsoOn = {0, 1};
  Start(options);

  AnswerOn(door_->caller(), door_->caller(), kDatePrompt, "\r\n");
  AnswerOn(door_->caller(), door_->caller(), kPressEnter, "\r\n");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();

  const std::string line = door_->caller().Received();
  EXPECT_TRUE(line.starts_with(kTelnetOffer)) << Printable(line);
  EXPECT_TRUE(InOrder(line, {kBannerLine, "( 1 Apr 91).", kDatePrompt, "NEWFILE1.ZIP",
                             "NEWFILE2.ARJ", "End list.", kPressEnter}))
      << door_->Transcript();
  for (const std::string& once : {kBannerLine, kDatePrompt, std::string("NEWFILE1.ZIP"),
                                  std::string("End list."), kPressEnter}) {
    EXPECT_EQ(Occurrences(line, once), 1) << once << "\n" << door_->Transcript();
  }
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 2 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
}

TEST_F(Door32SysLineTest, AHandleThatIsNoCallersLineEndsWithFossilProblemAndSaysWhy) {
  WriteFile("DOOR32.SYS", boardkit::Door32SysText({.commType = "2", .handle = "7"}));
  DoorOptions options;
  options.arguments = {"FILES.LST", "TEMBREL.LOG", "/D"};
  Start(options);

  EXPECT_TRUE(ExitedWith(door_->Wait(), 6)) << door_->Transcript();
  EXPECT_TRUE(door_->screen().WaitForEnd());
  EXPECT_TRUE(door_->errors().WaitForEnd());
  EXPECT_EQ(door_->screen().Received(), "Fossil Problem\r\n");
  EXPECT_NE(door_->errors().Received().find("descriptor 7 is not open, not a connected socket"),
            std::string::npos)
      << door_->Transcript();
  EXPECT_EQ(Log(), std::vector<std::string>{"! Fossil Problem"});
}

// A board of this century read without /Y: 26 is 1926, a year no call can
// be from. The caller is told the file is damaged; the sysop, on standard
// error, what the cure is.
TEST_F(Door32SysLineTest, ADoorSysOfThisCenturyWithoutYNamesTheCureOnStandardError) {
  if (kFakeTimeLibrary.empty()) {
    GTEST_SKIP() << "libfaketime is not installed (tools/install-deps.sh installs it)";
  }
  WriteFile("DOOR.SYS", boardkit::DoorSysText({.lastCallDate = "12/10/26"}));
  DoorOptions options;
  options.arguments = {"FILES.LST", "TEMBREL.LOG", "/D"};
  options.callerOnDescriptor3 = true;
  options.fossil = "0=fd:3";
  options.clockAt = "2026-12-22 09:00:00";
  Start(options);

  AnswerOn(door_->caller(), door_->caller(), kPressEnter, "\r\n");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 3)) << door_->Transcript();
  EXPECT_TRUE(door_->errors().WaitForEnd());
  EXPECT_NE(door_->caller().Received().find("Something was wrong in the DOOR.SYS...\r\n"),
            std::string::npos)
      << door_->Transcript();
  EXPECT_NE(door_->errors().Received().find(
                "DOOR.SYS: the year 26 reads as 1926; a board of this century needs /Y."),
            std::string::npos)
      << door_->Transcript();
}

// DOOR.SYS COM0: names the board's own keyboard as the caller's line, and
// the door then opens no port. With FOSSIL naming standard input and output
// as port 0 the console is the caller as well: the console's keyboard used
// to give way to a line that was never opened, so the caller saw the screen
// and no key was taken until the time-out.
class BoardsKeyboardOnStandardIoTest : public Door32SysLineTest,
                                       public testing::WithParamInterface<std::string> {};

TEST_P(BoardsKeyboardOnStandardIoTest, ACallerOnTheBoardsOwnKeyboardIsHeardWhenFossilNamesIt) {
  WriteFile("DOOR.SYS", boardkit::DoorSysText({.port = "COM0:", .lastCallDate = "04/01/91"}));
  DoorOptions options;
  options.arguments = {"FILES.LST", "TEMBREL.LOG", "/D"};
  options.fossil = GetParam();
  options.callerAlsoOn = {0, 1};
  Start(options);

  AnswerOn(door_->caller(), door_->caller(), kDatePrompt, "\r\n");
  AnswerOn(door_->caller(), door_->caller(), kPressEnter, "\r\n");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
  EXPECT_TRUE(
      InOrder(door_->caller().Received(), {kBannerLine, kDatePrompt, "End list.", kPressEnter}))
      << door_->Transcript();
}

INSTANTIATE_TEST_SUITE_P(Fossil, BoardsKeyboardOnStandardIoTest,
                         testing::Values("0=stdio", "0=fd:0"),
                         [](const auto& c) { return tembrel::test::CaseName(c.param); });

}  // namespace
}  // namespace tembrel::process_test
