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

namespace tembrel::process_test {
namespace {

constexpr int kRows = 50;
constexpr int kColumns = 100;
const std::string kEndMark = "[door ended with ";

// `text` without the spaces at its end, as tmux shows a line.
std::string TrimEnd(std::string_view text) {
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

class TmuxTest : public testing::Test {
 protected:
  void SetUp() override {
    tmux_ = FindProgram("tmux");
    if (!tmux_) GTEST_SKIP() << "tmux is not installed (tools/install-deps.sh installs it)";
    board_ = work_.path() / "board";
    std::error_code error;
    std::filesystem::copy(kSourceDir / "examples" / "board", board_,
                          std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << "cannot copy the sample board: " << error.message();
    ASSERT_TRUE(std::filesystem::exists(board_ / "FILES.LST")) << "the sample board is not made";
  }

  void TearDown() override {
    if (tmux_) Tmux({"kill-server"});
  }

  // Runs tmux on the test's own server with `arguments`; its output, or
  // nothing when it failed.
  std::optional<std::string> Tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"-S", (work_.path() / "tmux.socket").string(), "-f", "/dev/null"});
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    // The sysop's shell: a UTF-8 terminal, and no FOSSIL driver configured.
    Launch launch{*tmux_,
                  std::move(arguments),
                  work_.path(),
                  {{"FOSSIL", std::nullopt},
                   {"LANG", "C.UTF-8"},
                   {"LC_ALL", std::nullopt},
                   {"TERM", "xterm-256color"},
                   {"TMUX", std::nullopt}}};
    launch.descriptors = {{0, null.get()}, {1, writeEnd.get()}, {2, writeEnd.get()}};
    Process process(launch);
    writeEnd.Reset();
    Channel output(std::move(readEnd), true);
    output.WaitForEnd();
    if (!ExitedWith(process.Wait(), 0)) return std::nullopt;
    return output.Received();
  }

  // The pane as the sysop sees it, with the lines scrolled off the top.
  std::string Screen() {
    return Tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", "door"}).value_or("");
  }

  // The pane's line with the cursor on it.
  std::string CursorLine() {
    const std::optional<std::string> at =
        Tmux({"display-message", "-p", "-t", "door", "#{cursor_y}"});
    const std::optional<std::string> visible = Tmux({"capture-pane", "-p", "-t", "door"});
    if (!at || !visible) return {};
    int row = std::atoi(at->c_str());
    std::size_t start = 0;
    while (row-- > 0 && start != std::string::npos) {
      start = visible->find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return TrimEnd(visible->substr(start, visible->find('\n', start) - start));
  }

  std::optional<std::string> tmux_;
  TempDir work_;
  std::filesystem::path board_;
};

TEST_F(TmuxTest, TheSysopsTestCallShowsTheListingAndLeavesTheTerminalUsable) {
  // As tools/try-door.sh runs it; then the shell reports the status and
  // shows the terminal's settings in the same pane.
  const std::string command = "cd '" + board_.string() + "' && '" + kDoorBinary +
                              "' FILES.LST TEMBREL.LOG; echo \"" + kEndMark +
                              "$?]\"; stty -a; exec sleep 600";
  ASSERT_TRUE(Tmux({"new-session", "-d", "-s", "door", "-x", std::to_string(kColumns), "-y",
                    std::to_string(kRows), "sh", "-c", command}));

  // Answer each prompt once, the way a sysop would: Enter at the date
  // prompt, "y" at every "More", Enter at "Press Enter".
  std::string answered;
  int answeredRow = -1;
  int pagesGoneOn = 0;
  const auto deadline = Clock::now() + kGuard;
  std::string screen;
  while ((screen = Screen()).find(kEndMark) == std::string::npos) {
    ASSERT_LT(Clock::now(), deadline) << "the door did not end; the screen:\n" << screen;
    const std::string line = CursorLine();
    const int rows = Occurrences(screen, "\n");
    const bool fresh = line != answered || rows != answeredRow;
    std::optional<std::string> key;
    if (line.ends_with(TrimEnd(kDatePrompt)) || line.ends_with(kPressEnter)) key = "Enter";
    if (line.ends_with(TrimEnd(kMorePrompt))) key = "y";
    if (key && fresh) {
      ASSERT_TRUE(Tmux({"send-keys", "-t", "door", *key}));
      answered = line;
      answeredRow = rows;
      if (*key == "y") ++pagesGoneOn;
    }
    std::this_thread::sleep_for(50ms);
  }

  EXPECT_TRUE(InOrder(
      screen, {"Tembrel! 1.01 - An Ulvara util for Opus 1.1x",
               "Searching for new files since last Log-In ( 5 Apr 91).", TrimEnd(kDatePrompt),
               "TEMBREL.ZIP", "End list.", "Total files found :", "Thanks for using Tembrel! 1.01",
               kPressEnter, kEndMark + "0]"}))
      << screen;
  EXPECT_GE(pagesGoneOn, 1) << "the sample board's listing fills more than one page";
  // The board's code page 437 boxes are drawn as box characters on a UTF-8
  // terminal.
  EXPECT_NE(screen.find("\u2551"), std::string::npos) << screen;
  // The colours reach the terminal.
  const std::string coloured =
      Tmux({"capture-pane", "-p", "-e", "-S", "-", "-t", "door"}).value_or("");
  EXPECT_NE(coloured.find("\x1B["), std::string::npos);

  // After the door, the terminal is the shell's again: lines are edited
  // and typing is echoed. The end mark can reach the pane before stty has
  // written the settings after it: wait for the settings' last word.
  std::string settings = screen.substr(screen.find(kEndMark));
  while (!std::regex_search(settings, std::regex(R"(extproc)")) && Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    screen = Screen();
    settings = screen.substr(screen.find(kEndMark));
  }
  EXPECT_TRUE(std::regex_search(settings, std::regex(R"((^|\s)icanon(\s|$))"))) << settings;
  EXPECT_TRUE(std::regex_search(settings, std::regex(R"((^|\s)echo(\s|$))"))) << settings;
  EXPECT_TRUE(std::regex_search(settings, std::regex(R"((^|\s)isig(\s|$))"))) << settings;

  std::vector<std::string> lines;
  ASSERT_TRUE(ReadLog(board_, lines));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(TagsAndTexts(lines).back(), "- TEMBREL John Doe: Normal ending.");
}

}  // namespace
}  // namespace tembrel::process_test
