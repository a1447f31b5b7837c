// The built door behind socat, as boards run doors today: on standard I/O
// behind a TCP listener (FOSSIL=0=stdio), and on a serial line (a pty pair
// standing in for the modem cable, FOSSIL=0=<device>).

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

// A loopback port nobody listens on at the moment.
int FreeLoopbackPort() {
  const auto probe = LoopbackSocket(false);
  return probe ? probe->second : -1;
}

// Connects to the loopback `port`, retrying until the listener is up.
UniqueFd ConnectLoopback(int port, Duration timeout = kGuard) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (Clock::now() >= deadline) return UniqueFd();
    std::this_thread::sleep_for(20ms);
  }
}

bool WaitForPath(const std::filesystem::path& path, Duration timeout = kGuard) {
  const auto deadline = Clock::now() + timeout;
  while (!std::filesystem::exists(path)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class SocatTest : public testing::Test {
 protected:
  void SetUp() override {
    socat_ = FindProgram("socat");
    if (!socat_) GTEST_SKIP() << "socat is not installed (tools/install-deps.sh installs it)";
    ASSERT_TRUE(WriteBoard(board_.path(), ShortList()));
  }

  // Starts socat with `arguments` in the board's directory, its standard
  // error collected for failure messages.
  void StartSocat(std::vector<std::string> arguments, std::optional<std::string> fossil) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    Launch launch{*socat_, std::move(arguments), board_.path(), {{"FOSSIL", std::move(fossil)}}};
    launch.descriptors = {{0, null.get()}, {1, null.get()}, {2, writeEnd.get()}};
    socatProcess_ = std::make_unique<Process>(launch);
    ASSERT_TRUE(socatProcess_->started());
    socatErrors_ = std::make_unique<Channel>(std::move(readEnd), true);
  }

  std::string Transcript(const Channel& line) const {
    return "--- line:\n" + Printable(line.Received()) + "\n--- socat and door errors:\n" +
           (socatErrors_ ? socatErrors_->Received() : "") + "\n";
  }

  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadLog(board_.path(), lines));
    return TagsAndTexts(lines);
  }

  // The caller's part of a short run, over `line`.
  void CallAndListen(Channel& line, const std::string& enter) {
    ASSERT_TRUE(line.WaitFor(kDatePrompt)) << Transcript(line);
    ASSERT_TRUE(line.Send(enter));
    ASSERT_TRUE(line.WaitFor(kPressEnter)) << Transcript(line);
    ASSERT_TRUE(line.Send(enter));
    ASSERT_TRUE(line.WaitFor(Sgr("0;40;36") + "\r\n")) << Transcript(line);
  }

  std::optional<std::string> socat_;
  TempDir board_;
  std::unique_ptr<Process> socatProcess_;
  std::unique_ptr<Channel> socatErrors_;
};

const std::vector<std::string> kNormalRunLog{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 2 files found.",
                                             "- TEMBREL John Doe: Normal ending."};

TEST_F(SocatTest, ACallerOverTcpGetsTheListingOnce) {
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  StartSocat({"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
              "EXEC:" + kDoorBinary + " FILES.LST TEMBREL.LOG"},
             "0=stdio");
  UniqueFd connection = ConnectLoopback(port);
  ASSERT_GE(connection.get(), 0) << "socat does not listen on port " << port;
  Channel line(std::move(connection), true);

  // A telnet-ish client: its Enter is CR LF.
  CallAndListen(line, "\r\n");
  ASSERT_TRUE(line.WaitForEnd()) << "the door ended, but the connection stays open\n"
                                 << Transcript(line);
  EXPECT_TRUE(ExitedWith(socatProcess_->Wait(), 0)) << Transcript(line);

  const std::string wire = line.Received();
  EXPECT_TRUE(InOrder(wire, {"Tembrel! 1.01 - An Ulvara util for Opus 1.1x\r\n", kDatePrompt,
                             Sgr("0;40;1;32") + "NEWFILE1.ZIP  ",
                             Sgr("0;40;1;32") + "NEWFILE2.ARJ  ", "End list.\r\n", kPressEnter}))
      << Transcript(line);
  // Standard output is the caller's line itself: the local echo must not
  // show everything to the caller a second time.
  EXPECT_EQ(Occurrences(wire, "Tembrel! 1.01 - An Ulvara"), 1) << Transcript(line);
  EXPECT_EQ(Occurrences(wire, "End list."), 1) << Transcript(line);
  EXPECT_EQ(Log(), kNormalRunLog);
}

TEST_F(SocatTest, ACallerOnASerialLineGetsTheListing) {
  const std::filesystem::path doorSide = board_.path() / "ttyA";
  const std::filesystem::path callerSide = board_.path() / "ttyB";
  StartSocat({"PTY,link=" + doorSide.string() + ",raw,echo=0",
              "PTY,link=" + callerSide.string() + ",raw,echo=0"},
             std::nullopt);
  ASSERT_TRUE(WaitForPath(doorSide) && WaitForPath(callerSide)) << socatErrors_->Received();
  UniqueFd callerFd(::open(callerSide.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(callerFd.get(), 0) << std::strerror(errno);
  Channel line(std::move(callerFd), true);

  DoorOptions options;
  options.fossil = "0=" + doorSide.string();
  DoorRun door(board_.path(), options);
  ASSERT_TRUE(door.started());

  CallAndListen(line, "\r");
  EXPECT_TRUE(ExitedWith(door.Wait(), 0)) << door.Transcript() << Transcript(line);

  EXPECT_TRUE(
      InOrder(line.Received(), {"Tembrel! 1.01 - An Ulvara util for Opus 1.1x\r\n", kDatePrompt,
                                Sgr("0;40;1;32") + "NEWFILE1.ZIP  ",
                                Sgr("0;40;1;32") + "NEWFILE2.ARJ  ", "End list.\r\n", kPressEnter}))
      << Transcript(line);
  // The sysop watches the call on the console.
  EXPECT_TRUE(InOrder(door.screen().Received(), {"NEWFILE1.ZIP", "End list."}))
      << door.Transcript();
  EXPECT_EQ(Log(), kNormalRunLog);
}

}  // namespace
}  // namespace tembrel::process_test
