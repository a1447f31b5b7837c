// A caller of today: the real telnet client in a UTF-8 terminal (a tmux
// pane), connected over TCP to a board that hands the door the accepted
// socket (FOSSIL=0=telnet:3) and starts it with /U.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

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

constexpr int kRows = 40;
constexpr int kColumns = 100;
// What the client says when the board closes the connection.
const std::string kClosed = "Connection closed by foreign host.";

// The caller's connection, once the client has made it.
UniqueFd Accept(const UniqueFd& listener) {
  pollfd waiting{listener.get(), POLLIN, 0};
  if (::poll(&waiting, 1, static_cast<int>(kGuard.count())) != 1) return UniqueFd();
  return UniqueFd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

TEST(TelnetUtf8Test, ATelnetCallerOnAUtf8TerminalSeesTheBoxesAndAccentedLetters) {
  const std::optional<std::string> tmux = FindProgram("tmux");
  const std::optional<std::string> telnet = FindProgram("telnet");
  if (!tmux || !telnet) {
    GTEST_SKIP() << "tmux or telnet is not installed (tools/install-deps.sh installs them)";
  }
  TempDir work;
  boardkit::FileList list;
  list.Area("UPLOADS", "Caf\x82 M\x81ller's corner")
      .Entry("BOXES.ZIP", 4000, boardkit::MonthFirstDate(1991, 6, 1),
             "\xC9\xCD\xBB Boxes drawn by Andr\x82")
      .End("Total files: 1");
  ASSERT_TRUE(WriteBoard(work.path(), list));

  auto listening = LoopbackSocket(true);
  ASSERT_TRUE(listening) << "cannot listen on the loopback address";
  TmuxPane pane(*tmux, work.path());
  ASSERT_TRUE(pane.Start(
      "'" + *telnet + "' 127.0.0.1 " + std::to_string(listening->second) + "; exec sleep 600",
      kColumns, kRows));
  UniqueFd caller = Accept(listening->first);
  ASSERT_GE(caller.get(), 0) << "the telnet client did not connect; the screen:\n" << pane.Screen();

  // The board: the caller's socket as descriptor 3, the sysop's console on
  // pipes nobody looks at.
  UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
  Launch launch{kDoorBinary,
                {"FILES.LST", "TEMBREL.LOG", "/U"},
                work.path(),
                {{"FOSSIL", "0=telnet:3"}, {"LANG", "C"}, {"LC_ALL", std::nullopt}}};
  launch.descriptors = {{0, null.get()}, {1, null.get()}, {2, null.get()}, {3, caller.get()}};
  Process door(launch);
  ASSERT_TRUE(door.started());

  const Answered answered =
      AnswerPrompts(pane, [&](const std::string&) { return !door.Running(); });
  ASSERT_TRUE(answered.ended) << "the door did not end; the screen:\n" << answered.screen;
  EXPECT_TRUE(ExitedWith(door.Wait(), 0));
  // The board hangs up once the door has ended.
  caller.Reset();
  const std::optional<std::string> shown = WaitForScreen(pane, kClosed);
  ASSERT_TRUE(shown) << "the client did not see the end of the call; the screen:\n"
                     << pane.Screen();
  const std::string& screen = *shown;

  // Where the list has them: the double bars around the area's title, the
  // corner of the box drawn in the description, the accented letters.
  EXPECT_TRUE(std::regex_search(screen, std::regex("\u2551 UPLOADS +\u2551 Caf\u00e9 "
                                                   "M\u00fcller's corner +\u2551")))
      << screen;
  EXPECT_TRUE(std::regex_search(
      screen, std::regex("BOXES\\.ZIP +4000 06-01-91  \u2554\u2550\u2557 Boxes drawn by "
                         "Andr\u00e9")))
      << screen;
  EXPECT_TRUE(InOrder(screen, {TrimEnd(kDatePrompt), "End list.", kPressEnter, kClosed})) << screen;
}

}  // namespace
}  // namespace tembrel::process_test
