// The process tests' side of the built door run as a board runs it
// (tests/support/door_process.h): its names in this namespace, and the
// checks the tests make of a door process and its terminal.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/door_process.h"
#include "tests/support/launcher.h"
#include "tests/support/temp_dir.h"

namespace tembrel::process_test {

using namespace std::chrono_literals;
using tembrel::test::Channel;
using tembrel::test::Clock;
using tembrel::test::ClockAt;
using tembrel::test::Console;
using tembrel::test::DoorOptions;
using tembrel::test::DoorRun;
using tembrel::test::Duration;
using tembrel::test::FastClock;
using tembrel::test::FindProgram;
using tembrel::test::kDoorBinary;
using tembrel::test::kFakeTimeLibrary;
using tembrel::test::kGuard;
using tembrel::test::Launch;
using tembrel::test::OnDoorClock;
using tembrel::test::OpenTerminal;
using tembrel::test::Printable;
using tembrel::test::Process;
using tembrel::test::TempDir;
using tembrel::test::Terminal;
using tembrel::test::UniqueFd;

inline const std::filesystem::path kSourceDir = TEMBREL_SOURCE_DIR;

// A TCP socket on the loopback address at a port the system chose, bound
// and, with `listening`, listening; the socket and its port, or nothing.
// A socket only bound and then closed leaves a port nobody listens on.
inline std::optional<std::pair<UniqueFd, int>> LoopbackSocket(bool listening) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  if (socket.get() < 0 || ::bind(socket.get(), generic, length) != 0 ||
      (listening && ::listen(socket.get(), 1) != 0) ||
      ::getsockname(socket.get(), generic, &length) != 0) {
    return std::nullopt;
  }
  return std::make_pair(std::move(socket), static_cast<int>(ntohs(address.sin_port)));
}

// "exit N" or "signal N" for a wait status, "still running" for none.
inline std::string StatusText(const std::optional<int>& status) {
  if (!status) return "still running at the deadline";
  if (WIFEXITED(*status)) return "exit " + std::to_string(WEXITSTATUS(*status));
  if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
  return "wait status " + std::to_string(*status);
}

// The process ended by itself, with exit status `code`.
inline testing::AssertionResult ExitedWith(const std::optional<int>& status, int code) {
  if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == code) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "expected exit " << code << ", got " << StatusText(status);
}

// Whether the terminal on `fd` has the settings `before` again.
inline testing::AssertionResult HasSettings(int fd, const termios& before) {
  termios now{};
  if (::tcgetattr(fd, &now) != 0) return testing::AssertionFailure() << "tcgetattr failed";
  if (now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag &&
      now.c_cflag == before.c_cflag && now.c_lflag == before.c_lflag &&
      std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc) == 0) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << std::hex << "terminal settings changed: lflag " << before.c_lflag << " -> "
         << now.c_lflag << ", iflag " << before.c_iflag << " -> " << now.c_iflag;
}

// Whether the terminal on `fd` edits lines and echoes, as a shell expects it.
inline testing::AssertionResult IsCooked(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return testing::AssertionFailure() << "tcgetattr failed";
  const bool icanon = (settings.c_lflag & ICANON) != 0;
  const bool echo = (settings.c_lflag & ECHO) != 0;
  const bool isig = (settings.c_lflag & ISIG) != 0;
  if (icanon && echo && isig) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "terminal left with" << (icanon ? "" : " -icanon")
                                     << (echo ? "" : " -echo") << (isig ? "" : " -isig");
}

}  // namespace tembrel::process_test
