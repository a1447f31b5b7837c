// The example systemd units (examples/systemd): systemd-analyze accepts
// them, and the service's own ExecStart, run for every connection by
// systemd-socket-activate as the socket unit has systemd run it, serves two
// callers at once, real telnet clients, each in a node directory of its own
// that is gone after the call.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"
#include "tests/process/tmux_pane.h"

namespace tembrel::process_test {
namespace {

const std::filesystem::path kUnits = kSourceDir / "examples" / "systemd";
const std::string kClosed = "Connection closed by foreign host.";

// The [Service] settings of a unit file, each key with its values in order.
std::map<std::string, std::vector<std::string>> ServiceSettings(const std::filesystem::path& unit) {
  std::map<std::string, std::vector<std::string>> settings;
  std::ifstream in(unit);
  std::string line;
  bool inService = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      inService = line == "[Service]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (inService && equals != std::string::npos) {
      settings[line.substr(0, equals)].push_back(line.substr(equals + 1));
    }
  }
  return settings;
}

// A command line of ExecStart as systemd splits it, for the forms the
// example uses: words apart by spaces, a word in single quotes, "$$" for a
// dollar and "%%" for a percent sign. Anything else systemd would read
// differently (a specifier, a variable it expands, an escape) is refused,
// so that the test never runs a command other than the one systemd would.
std::optional<std::vector<std::string>> SplitExecStart(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::string word;
    const bool quoted = text[at] == '\'';
    if (quoted) ++at;
    while (at < text.size() && (quoted ? text[at] != '\'' : text[at] != ' ')) {
      const char c = text[at];
      const char next = at + 1 < text.size() ? text[at + 1] : '\0';
      if (c == '\\' || ((c == '$' || c == '%') && next != c)) return std::nullopt;
      word += c;
      at += (c == '$' || c == '%') ? 2 : 1;
    }
    if (quoted && at >= text.size()) return std::nullopt;
    if (quoted) ++at;
    words.push_back(std::move(word));
  }
  return words;
}

// Runs `program` with `arguments`; its exit status and what it wrote on
// standard output and error together.
std::pair<std::optional<int>, std::string> RunCapturing(const std::string& program,
                                                        std::vector<std::string> arguments) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {std::nullopt, "no pipe"};
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
  Launch launch{program, std::move(arguments)};
  launch.descriptors = {{0, null.get()}, {1, writeEnd.get()}, {2, writeEnd.get()}};
  Process process(launch);
  writeEnd.Reset();
  Channel output(std::move(readEnd), true);
  output.WaitForEnd();
  return {process.Wait(), output.Received()};
}

// A port on the loopback address that nothing listens on just now.
std::optional<int> FreePort() {
  const auto probe = LoopbackSocket(false);
  if (!probe) return std::nullopt;
  return probe->second;
}

// The node directories the service has made in `nodes` and not yet removed.
int NodeDirectories(const std::filesystem::path& nodes) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(nodes)) {
    if (entry.is_directory()) ++count;
  }
  return count;
}

TEST(SystemdUnitTest, SystemdAnalyzeAcceptsTheSocketAndTheService) {
  const std::optional<std::string> analyze = FindProgram("systemd-analyze");
  if (!analyze) GTEST_SKIP() << "systemd-analyze is missing (tools/install-deps.sh installs it)";
  // The man page named in Documentation= is the installed door's; the
  // package check verifies the installed units with it.
  const auto [status, output] =
      RunCapturing(*analyze, {"verify", "--man=no", (kUnits / "tembrel.socket").string(),
                              (kUnits / "tembrel@.service").string()});
  EXPECT_TRUE(ExitedWith(status, 0)) << output;
  EXPECT_EQ(output, "");
}

TEST(SystemdUnitTest, TheGuideShowsTheServicesOwnExecStart) {
  const auto settings = ServiceSettings(kUnits / "tembrel@.service");
  ASSERT_EQ(settings.count("ExecStart"), 1U);
  const std::string guide = ReadFileBytes(kSourceDir / "docs" / "sysop-guide.md");
  EXPECT_NE(guide.find("\nExecStart=" + settings.at("ExecStart").front() + "\n"), std::string::npos)
      << "the guide's ExecStart differs from examples/systemd/tembrel@.service";
}

TEST(SystemdUnitTest, TheServiceServesTwoTelnetCallersAtOnceEachInANodeDirectoryOfTheirOwn) {
  const std::optional<std::string> activate = FindProgram("systemd-socket-activate");
  const std::optional<std::string> tmux = FindProgram("tmux");
  const std::optional<std::string> telnet = FindProgram("telnet");
  if (!activate || !tmux || !telnet) {
    GTEST_SKIP() << "systemd-socket-activate, tmux or telnet is missing "
                    "(tools/install-deps.sh installs them)";
  }
  const auto settings = ServiceSettings(kUnits / "tembrel@.service");
  ASSERT_EQ(settings.count("ExecStart"), 1U);
  ASSERT_EQ(settings.at("ExecStart").size(), 1U);
  const std::optional<std::vector<std::string>> command =
      SplitExecStart(settings.at("ExecStart").front());
  ASSERT_TRUE(command && !command->empty())
      << "ExecStart uses a form this test does not read: " << settings.at("ExecStart").front();
  EXPECT_EQ(settings.at("StandardInput"), std::vector<std::string>{"socket"});
  EXPECT_EQ(settings.at("StandardOutput"), std::vector<std::string>{"socket"});

  TempDir work;
  const std::filesystem::path board = work.path() / "board";
  const std::filesystem::path nodes = work.path() / "nodes";
  const std::filesystem::path bin = work.path() / "bin";
  std::filesystem::copy(kSourceDir / "examples" / "board-2026", board);
  std::filesystem::create_directories(nodes);
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(work.path() / "caller1");
  std::filesystem::create_directories(work.path() / "caller2");
  std::filesystem::create_symlink(kDoorBinary, bin / "tembrel");

  // The unit's environment, with the board and the nodes' directory moved
  // into this test's directory and the built door first on PATH.
  std::vector<std::string> arguments;
  const auto port = FreePort();
  ASSERT_TRUE(port);
  arguments = {"--listen=127.0.0.1:" + std::to_string(*port), "--accept", "--inetd"};
  bool fossilSet = false;
  for (const std::string& variable : settings.at("Environment")) {
    std::string value = variable;
    if (variable.starts_with("BOARD=")) value = "BOARD=" + board.string();
    if (variable.starts_with("NODES=")) value = "NODES=" + nodes.string();
    fossilSet = fossilSet || variable == "FOSSIL=0=telnet:0";
    arguments.push_back("--setenv=" + value);
  }
  EXPECT_TRUE(fossilSet) << "the service does not give the door the line telnet:0";
  arguments.push_back("--setenv=PATH=" + bin.string() + ":/usr/bin:/bin");
  arguments.insert(arguments.end(), command->begin(), command->end());

  int errorEnds[2];
  ASSERT_EQ(::pipe2(errorEnds, O_CLOEXEC), 0);
  UniqueFd errorRead(errorEnds[0]);
  UniqueFd errorWrite(errorEnds[1]);
  UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
  Launch launch{*activate, arguments, work.path()};
  launch.descriptors = {{0, null.get()}, {1, null.get()}, {2, errorWrite.get()}};
  Process listener(launch);
  errorWrite.Reset();
  Channel errors(std::move(errorRead), true);
  ASSERT_TRUE(errors.WaitFor("Listening on")) << errors.Received();

  const std::string dial = "'" + *telnet + "' 127.0.0.1 " + std::to_string(*port);
  TmuxPane first(*tmux, work.path() / "caller1");
  TmuxPane second(*tmux, work.path() / "caller2");
  ASSERT_TRUE(first.Start(dial + "; exec sleep 600", 100, 40));
  ASSERT_TRUE(second.Start(dial + "; exec sleep 600", 100, 40));

  // Both callers at the date prompt at the same moment: two doors running,
  // each in a node directory of its own.
  const std::string prompt = TrimEnd(kDatePrompt);
  ASSERT_TRUE(WaitForScreen(first, prompt)) << first.Screen() << errors.Received();
  ASSERT_TRUE(WaitForScreen(second, prompt)) << second.Screen() << errors.Received();
  EXPECT_EQ(NodeDirectories(nodes), 2);

  for (TmuxPane* pane : {&first, &second}) {
    const Answered answered = AnswerPrompts(*pane, kClosed);
    ASSERT_TRUE(answered.ended) << answered.screen << errors.Received();
    EXPECT_TRUE(InOrder(answered.screen, {prompt, "Total files found :       8",
                                          "Happy downloading!", kPressEnter, kClosed}))
        << answered.screen;
  }

  // The shared log has both calls, and the node directories are gone once
  // their doors have ended.
  const auto deadline = Clock::now() + kGuard;
  while (NodeDirectories(nodes) > 0 && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(NodeDirectories(nodes), 0);
  const std::string log = ReadFileBytes(nodes / "TEMBREL.LOG");
  EXPECT_EQ(Occurrences(log, "TEMBREL Jane Roe: start."), 2) << log;
  EXPECT_EQ(Occurrences(log, "TEMBREL Jane Roe: Normal ending."), 2) << log;
}

}  // namespace
}  // namespace tembrel::process_test
