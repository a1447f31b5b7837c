// The built door on the local line (FOSSIL unset), the sysop's test at the
// board's own keyboard: keys come from standard input, the caller's output
// is shown on standard output through the local echo.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

class LocalLineTest : public BoardDoorTest {
 protected:
  void Start(const boardkit::FileList& list, const BoardCaller& caller = {},
             Console console = Console::kPipes, std::vector<std::string> flags = {}) {
    DoorOptions options;
    options.console = console;
    options.arguments.insert(options.arguments.end(), flags.begin(), flags.end());
    StartDoor(list, caller, options);
  }

  // The sysop waits for `text` on the screen and then types `keys`.
  void Answer(const std::string& text, const std::string& keys) {
    AnswerOn(door_->screen(), door_->keyboard(), text, keys);
  }
};

TEST_F(LocalLineTest, TheListingAppearsInColourOnTheConsole) {
  Start(ShortList());
  Answer(kDatePrompt, "\r");
  Answer(kPressEnter, "\r");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();

  const std::string screen = door_->screen().Received();
  EXPECT_TRUE(InOrder(screen,
                      {
                          Sgr("0;40;1;32") + "\r\nTembrel! 1.01",
                          "(" + std::string(kLastCallShown) + ").\r\n",
                          kDatePrompt + "\r\n",
                          Sgr("0;40;1;32") + "NEWFILE1.ZIP  " + Sgr("0;40;1;33"),
                          Sgr("0;40;1;32") + "NEWFILE2.ARJ  " + Sgr("0;40;1;33"),
                          "End list.\r\n",
                          "    Total files found : " + Sgr("0;40;1;37") + "      2\r\n",
                          Sgr("0;40;37") + kPressEnter,
                      }))
      << Printable(screen);
  EXPECT_EQ(screen.find("OLDFILE.ZIP"), std::string::npos);
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 2 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
}

// Piped keys end their lines the way the sysop's editor or script wrote
// them; each line end is one Enter, never two (a second one would answer
// the pager's prompt by itself).
class LocalEnterTest : public LocalLineTest, public testing::WithParamInterface<std::string> {};

TEST_P(LocalEnterTest, EachLineEndIsOneEnter) {
  Start(LongList(30), BoardCaller{.ansi = false});
  Answer(kDatePrompt, GetParam());
  Answer(MorePromptAfter(kEntriesOnFirstPage), "n");
  Answer(kPressEnter, GetParam());
  EXPECT_TRUE(ExitedWith(door_->Wait(), 2)) << door_->Transcript();
  const std::string screen = door_->screen().Received();
  EXPECT_EQ(Occurrences(screen, kMorePrompt), 1) << Printable(screen);
  EXPECT_TRUE(InOrder(screen, {"End list.", FilesFound(kEntriesOnFirstPage)}));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, LocalEnterTest,
                         testing::Values(std::string("\r"), std::string("\n"), std::string("\r\n")),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return p.param == "\r" ? "Cr" : p.param == "\n" ? "Lf" : "CrLf";
                         });

// Keys that stop coming: the input ends after the date prompt's answer.
// With /E nothing more is read, and the door ends normally.
TEST_F(LocalLineTest, InputThatEndsAfterTheLastKeyNeededIsEnough) {
  Start(ShortList(), BoardCaller{.ansi = false}, Console::kPipes, {"/E"});
  Answer(kDatePrompt, "\r");
  door_->keyboard().HangUp();
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
  // The last writes leave at the door's end: read up to them first.
  EXPECT_TRUE(door_->screen().WaitFor(FilesFound(2), 1s)) << door_->Transcript();
  EXPECT_TRUE(InOrder(door_->screen().Received(), {"End list.", FilesFound(2)}));
}

// Standard input at its end before the first key: no key will ever come.
// The door waits out its two-minute input time-out at the date prompt and
// then ends with the time-out's status, 193; it must not wait for ever. Its
// clock runs 40 times as fast, so the two minutes pass in three seconds.
TEST_F(LocalLineTest, WithStandardInputAtItsEndTheDoorEndsAtTheInputTimeOut) {
  constexpr int kSpeed = 40;
  DoorOptions options;
  options.console = Console::kEnded;
  options.clockSpeed = kSpeed;
  StartDoor(ShortList(), {}, options);
  ASSERT_TRUE(door_->screen().WaitFor(kDatePrompt)) << door_->Transcript();
  const auto started = Clock::now();
  EXPECT_TRUE(ExitedWith(door_->Wait(OnDoorClock(150s, kSpeed) + kGuard), 193))
      << door_->Transcript();
  // Not at once: the time-out was waited out.
  EXPECT_GE(Clock::now() - started, OnDoorClock(110s, kSpeed));
  EXPECT_TRUE(door_->screen().WaitFor("Runtime error 193 at ", 1s)) << door_->Transcript();
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start."}));
}

}  // namespace
}  // namespace tembrel::process_test
