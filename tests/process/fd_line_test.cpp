// The built door on a line the board hands down as a connected descriptor
// (FOSSIL=0=fd:3): the test is the caller at the other end of a socketpair
// and sees the bytes a caller's terminal would get.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/door_waits.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

class FdLineTest : public BoardDoorTest {
 protected:
  // Starts the door on the board with `list`, the caller on descriptor 3.
  void Start(const boardkit::FileList& list, const BoardCaller& caller = {}) {
    DoorOptions options;
    options.fossil = "0=fd:3";
    options.callerOnDescriptor3 = true;
    StartDoor(list, caller, options);
  }

  // The caller waits for `text` and then types `keys`.
  void Answer(const std::string& text, const std::string& keys) {
    AnswerOn(Line(), Line(), text, keys);
  }

  Channel& Line() { return door_->caller(); }
};

TEST_F(FdLineTest, AnAnsiCallerGetsTheColouredListingAndTheSummary) {
  Start(ShortList());
  Answer(kDatePrompt, "\r");
  Answer(kPressEnter, "\r");

  const auto status = door_->Wait();
  EXPECT_TRUE(ExitedWith(status, 0)) << door_->Transcript();
  ASSERT_TRUE(Line().WaitForEnd()) << "the door's end of the line stays open";
  const std::string line = Line().Received();

  // Everything up to the date prompt, byte for byte: the banner in bright
  // green, the announcement in yellow, red and white.
  const std::string opening =
      Sgr("0;40;1;32") + "\r\nTembrel! 1.01 - An Ulvara util for Opus 1.1x\r\n" + Sgr("0;40;1;33") +
      "Searching for new files since " + Sgr("0;40;1;31") + "last Log-In " + Sgr("0;40;1;37") +
      "(" + std::string(kLastCallShown) + ").\r\n\r\n" + kDatePrompt;
  EXPECT_EQ(Printable(line.substr(0, opening.size())), Printable(opening));

  EXPECT_TRUE(InOrder(
      line.substr(opening.size()),
      {
          // The Enter typed at the prompt, echoed once.
          "\r\n" + Sgr("0;40;1;33") + "Searching for new files since " + Sgr("0;40;1;37") +
              std::string(kLastCallShown) + ".\r\n\r\n",
          // The area's title in yellow on blue.
          Sgr("0;44;1;37") + Sgr("0;44;1;33") + "\xBA UPLOADS",
          "New uploads",
          Sgr("0;40;1;37;5") + "Working...\r",
          Sgr("0;40;1;32") + "NEWFILE1.ZIP  " + Sgr("0;40;1;33") + "  123456 " + Sgr("0;40;1;31") +
              "04-15-91  " + Sgr("0;40;1;37") + "The first new file",
          Sgr("0;40;1;32") + "NEWFILE2.ARJ  " + Sgr("0;40;1;33") + "     999 " + Sgr("0;40;1;31") +
              "20/05/91  " + Sgr("0;40;1;37") + "The second new file\r\n",
          Sgr("0;40;37") + "\r" + std::string(46, ' ') + "\r\nEnd list.\r\n" +
              "    Total files found : " + Sgr("0;40;1;37") + "      2\r\n\r\n",
          Sgr("0;40;1;32") + "Thanks for using " + Sgr("0;40;1;33") + "Tembrel! 1.01 " +
              Sgr("0;40;1;31"),
          // The key that ends the wait is not echoed.
          Sgr("0;40;37") + kPressEnter + Sgr("0;40;36") + "\r\n",
      }))
      << Printable(line);
  EXPECT_EQ(line.find("OLDFILE.ZIP"), std::string::npos) << "an entry before the last call";
  EXPECT_TRUE(line.ends_with(kPressEnter + Sgr("0;40;36") + "\r\n")) << Printable(line);

  // The sysop sees the caller's session on the console too, once the
  // screen's reader has taken what the door wrote last.
  ASSERT_TRUE(door_->screen().WaitForEnd()) << "the door's end of the screen stays open";
  EXPECT_TRUE(InOrder(door_->screen().Received(), {"NEWFILE1.ZIP", "NEWFILE2.ARJ", "End list."}))
      << door_->Transcript();
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 2 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
}

TEST_F(FdLineTest, AnsweringYesThenNoAtTheMorePromptEndsTheSearchWithTwo) {
  Start(LongList(60), BoardCaller{.ansi = false});
  Answer(kDatePrompt, "\r");
  Answer(MorePromptAfter(kEntriesOnFirstPage), "Y");
  // The prompt is blanked, and the listing goes on over it.
  Answer(kPromptErased + "Working...\rFILE20.ZIP", "");
  const int secondPage = kEntriesOnFirstPage + kEntriesOnLaterPages;
  Answer(MorePromptAfter(secondPage), "N");
  Answer(kPressEnter, "\r");

  const auto status = door_->Wait();
  EXPECT_TRUE(ExitedWith(status, 2)) << door_->Transcript();
  const std::string line = Line().Received();
  EXPECT_TRUE(InOrder(line, {"FILE42.ZIP", MorePromptAfter(secondPage), "End list.\r\n",
                             FilesFound(secondPage) + "\r\n"}))
      << Printable(line);
  EXPECT_EQ(line.find("FILE43.ZIP"), std::string::npos) << Printable(line);
  EXPECT_EQ(line.find('\x1B'), std::string::npos) << "colour sequences to a caller without ANSI";
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 42 files found.",
                                             "+ TEMBREL John Doe: Incomplete search. Ending"}));
}

// A caller who hangs up: the door notices within a few seconds wherever it
// is, ends with the program's status for a lost carrier (8 at the "More"
// prompt, where the pager takes the failed key itself; elsewhere the failed
// write or read, 192), and leaves only whole lines in the log. The door's
// writes go out when it next waits, so a caller who hangs up in the middle
// of a page that the line holds whole is seen at the page's "More".
struct HangUpCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> answers;  // wait for, then type
  std::string hangUpAfter;                                   // hang up once this arrived
  // Hang up only once the door waits for the caller's key (door_waits.h):
  // a hang-up while the prompt still drains is a failed write, not a failed
  // key. Otherwise at once, wherever it is.
  bool whileWaitingForAKey;
  int status;
  std::vector<std::string> log;
};

// Names the case in test listings.
void PrintTo(const HangUpCase& c, std::ostream* out) {
  *out << c.name;
}

class HangUpTest : public FdLineTest, public testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUpTest, TheDoorEndsAsForALostCarrier) {
  const HangUpCase& c = GetParam();
  Start(LongList(30), BoardCaller{.ansi = false});
  for (const auto& [text, keys] : c.answers) Answer(text, keys);
  ASSERT_TRUE(Line().WaitFor(c.hangUpAfter)) << door_->Transcript();
  if (c.whileWaitingForAKey) {
    ASSERT_TRUE(WaitsForAKey(door_->process())) << door_->Transcript();
  }
  Line().HangUp();

  const auto status = door_->Wait(5s);
  EXPECT_TRUE(ExitedWith(status, c.status)) << door_->Transcript();
  if (c.status != 8) {
    EXPECT_TRUE(door_->screen().WaitFor("Runtime error 192 at ", 1s)) << door_->Transcript();
  }
  EXPECT_EQ(Log(), c.log);
}

const std::string kStarted = "+ TEMBREL John Doe: start.";

INSTANTIATE_TEST_SUITE_P(
    Callers, HangUpTest,
    testing::Values(
        HangUpCase{"AtTheDatePrompt", {}, kDatePrompt, true, 192, {kStarted}},
        HangUpCase{
            "InTheMiddleOfTheListing", {{kDatePrompt, "\r"}}, "FILE5.ZIP", false, 8, {kStarted}},
        HangUpCase{"AtTheMorePrompt",
                   {{kDatePrompt, "\r"}},
                   MorePromptAfter(kEntriesOnFirstPage),
                   true,
                   8,
                   {kStarted}},
        HangUpCase{"AtPressEnter",
                   {{kDatePrompt, "\r"}, {kMorePrompt, "Y"}},
                   kPressEnter,
                   true,
                   192,
                   {kStarted, "  TEMBREL John Doe: 30 files found."}}),
    [](const testing::TestParamInfo<HangUpCase>& p) { return p.param.name; });

}  // namespace
}  // namespace tembrel::process_test
