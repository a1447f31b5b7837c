// The README's first command, the sysop's test call on the sample board, as
// it looks on a real terminal: the built door runs on a copy of
// examples/board on the local line inside a tmux pane, the test types at the
// prompts like a sysop and reads the screen.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"
#include "tests/process/tmux_pane.h"

namespace tembrel::process_test {
namespace {

constexpr int kRows = 50;
constexpr int kColumns = 100;
const std::string kEndMark = "[door ended with ";
const std::string kSettingsMark = "[stty ended with ";

class TmuxTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> tmux = FindProgram("tmux");
    if (!tmux) GTEST_SKIP() << "tmux is not installed (tools/install-deps.sh installs it)";
    pane_ = std::make_unique<TmuxPane>(*tmux, work_.path());
    board_ = work_.path() / "board";
    std::error_code error;
    std::filesystem::copy(kSourceDir / "examples" / "board", board_,
                          std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << "cannot copy the sample board: " << error.message();
    ASSERT_TRUE(std::filesystem::exists(board_ / "FILES.LST")) << "the sample board is not made";
  }

  TempDir work_;
  std::unique_ptr<TmuxPane> pane_;
  std::filesystem::path board_;
};

TEST_F(TmuxTest, TheSysopsTestCallShowsTheListingAndLeavesTheTerminalUsable) {
  // As tools/try-door.sh runs it; then the shell reports the status and
  // shows the terminal's settings in the same pane.
  const std::string command = "cd '" + board_.string() + "' && '" + kDoorBinary +
                              "' FILES.LST TEMBREL.LOG; echo \"" + kEndMark +
                              "$?]\"; stty -a; echo \"" + kSettingsMark + "$?]\"; exec sleep 600";
  ASSERT_TRUE(pane_->Start(command, kColumns, kRows));

  // Answer each prompt once, the way a sysop would.
  const Answered answered = AnswerPrompts(*pane_, kEndMark);
  std::string screen = answered.screen;
  ASSERT_TRUE(answered.ended) << "the door did not end; the screen:\n" << screen;

  EXPECT_TRUE(InOrder(
      screen, {"Tembrel! 1.01 - An Ulvara util for Opus 1.1x",
               "Searching for new files since last Log-In ( 5 Apr 91).", TrimEnd(kDatePrompt),
               "TEMBREL.ZIP", "End list.", "Total files found :", "Thanks for using Tembrel! 1.01",
               kPressEnter, kEndMark + "0]"}))
      << screen;
  EXPECT_GE(answered.pagesGoneOn, 1) << "the sample board's listing fills more than one page";
  // The board's code page 437 boxes are drawn as box characters on a UTF-8
  // terminal.
  EXPECT_NE(screen.find("\u2551"), std::string::npos) << screen;
  // The colours reach the terminal.
  const std::string coloured = pane_->Screen(true);
  EXPECT_NE(coloured.find("\x1B["), std::string::npos);

  // After the door, the terminal is the shell's again: lines are edited
  // and typing is echoed. The end mark can reach the pane before stty has
  // written the settings after it: wait for the mark the shell writes once
  // stty has ended.
  const std::optional<std::string> shown = WaitForScreen(*pane_, kSettingsMark + "0]");
  ASSERT_TRUE(shown) << "stty did not end; the screen:\n" << pane_->Screen();
  const std::string settings = shown->substr(shown->find(kEndMark));
  EXPECT_TRUE(std::regex_search(settings, std::regex(R"((^|\s)icanon(\s|$))"))) << settings;
  EXPECT_TRUE(std::regex_search(settings, std::regex(R"((^|\s)echo(\s|$))"))) << settings;
  EXPECT_TRUE(std::regex_search(settings, std::regex(R"((^|\s)isig(\s|$))"))) << settings;

  std::vector<std::string> lines;
  ASSERT_TRUE(ReadLog(board_, lines));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(TagsAndTexts(lines).back(), "- TEMBREL John Doe: Normal ending.");
}

// A board that runs the door on the caller's own terminal, without a
// FOSSIL line, in a locale that does not say UTF-8: with /U the caller's
// terminal still gets the boxes as its characters.
TEST_F(TmuxTest, OnTheLocalLineSlashUDrawsTheBoxesWhateverTheLocaleSays) {
  const std::string command = "cd '" + board_.string() + "' && LC_ALL=C '" + kDoorBinary +
                              "' FILES.LST TEMBREL.LOG /U; echo \"" + kEndMark +
                              "$?]\"; exec sleep 600";
  ASSERT_TRUE(pane_->Start(command, kColumns, kRows));

  const Answered answered = AnswerPrompts(*pane_, kEndMark);
  ASSERT_TRUE(answered.ended) << "the door did not end; the screen:\n" << answered.screen;
  EXPECT_NE(answered.screen.find(kEndMark + "0]"), std::string::npos) << answered.screen;
  EXPECT_NE(answered.screen.find("\u2551"), std::string::npos) << answered.screen;
}

}  // namespace
}  // namespace tembrel::process_test
