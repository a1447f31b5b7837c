// A stand-in for a board package of today, for the process tests of the
// board recipes: it listens on the loopback address for one caller (the
// real telnet client, in a tmux pane whose screen the test reads), plays
// the telnet server at log-on, writes the package's drop files into the
// node directory as that package writes them, and starts the door's
// command the package's way: the caller's socket on a descriptor, the
// socket as standard input and output, or the caller on a pty that the
// stand-in relays. On the caller's hang-up it sends the package's signals
// in the package's order, and it reports the door's end as the board
// sees it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/process/door_process.h"
#include "tests/process/stand_in/relay_bytes.h"
#include "tests/process/stand_in/stand_in_board.h"
#include "tests/process/tmux_pane.h"

namespace tembrel::process_test {

// How the package hands the caller to the door.
enum class CallerWay {
  kSocketOnDescriptor,  // the accepted socket, duplicated onto socketDescriptor
  kSocketAsStandardIo,  // the socket as the door's descriptors 0, 1 and 2
  kPty,                 // a pty of the door's, relayed to the socket by the board
};

// One signal of a hang-up, and how long the board gives the door after it
// before the next one.
struct HangUpSignal {
  int signal;
  std::chrono::milliseconds wait;
};

// What a placeholder of the door's command line stands for.
enum class Placeholder {
  kNodeDirectory,      // the node directory, with a '/' at its end
  kDropFileDirectory,  // the same
  kDropFilePath,       // the path of the first drop file the package writes
  kDoor32SysPath,      // the path of its door32.sys, in whatever case
  kDoorSysPath,        // the path of its DOOR.SYS, in whatever case
  kSocket,             // the descriptor the door gets the socket as; -1 on a pty
  kNode,               // the node number
  kRows,
  kColumns,
};

// The caller as the board knows them; dates mm/dd/yy, as boards write them.
struct StandInCaller {
  std::string name = "John Doe";
  bool ansi = true;
  std::string lastCall = "01/01/90";  // the previous call: the board's last-on date
  std::string newScan = "01/01/90";   // the last new-files scan, where the board keeps one
  int node = 1;
};

// What a call's drop files may carry besides the caller.
struct CallFacts {
  std::string today;  // mm/dd/yy of the board's clock (the real one)
  int socket = -1;    // the descriptor the door gets the socket as; -1 none
  int node = 1;
  unsigned short rows = 24;
  unsigned short columns = 80;
};

// A drop file as a package writes it: the name in the package's letter
// case, the text with its line ends.
struct DropFile {
  std::string name;
  std::string text;
};

// A package: what it writes for the door and how it starts it.
struct BoardPackage {
  std::string name;
  std::function<std::vector<DropFile>(const StandInCaller&, const CallFacts&)> dropFiles;
  // The door's command as the sysop sets it up, program first, with the
  // package's placeholders in it. The program is run directly, as a board
  // runs a native door.
  std::vector<std::string> command;
  std::vector<std::pair<std::string, Placeholder>> placeholders;
  CallerWay way = CallerWay::kSocketOnDescriptor;
  int socketDescriptor = 3;  // with kSocketOnDescriptor
  PtyRelay relay;            // with kPty
  // Sent to the door's process, in order, once the caller has hung up; the
  // next one only while the door still runs. Empty: the board waits.
  std::vector<HangUpSignal> hangUp;
  // With kPty: the board closes its side of the pty at the hang-up.
  bool closeLineOnHangUp = false;
};

// What the telnet client shows once the board has closed the connection.
inline const std::string kConnectionClosed = "Connection closed by foreign host.";

// One call to a board: the caller's telnet client, the board's socket and
// relay, and the door it starts.
class BoardStandIn {
 public:
  // `node`: the node directory (made when missing); `work`: a directory of
  // the test's for the pane's tmux server.
  BoardStandIn(BoardPackage package, std::filesystem::path node, const std::filesystem::path& work);
  ~BoardStandIn();
  BoardStandIn(const BoardStandIn&) = delete;
  BoardStandIn& operator=(const BoardStandIn&) = delete;

  // Why the stand-in cannot run on this machine (tmux or telnet missing),
  // for GTEST_SKIP; nothing when it can.
  static std::optional<std::string> Missing();

  // Listens, starts the telnet client in the pane, takes its connection and
  // negotiates echo and single keys, as the board's telnet server does at
  // log-on, then greets the caller.
  testing::AssertionResult Dial();
  // Writes the drop files for `caller`, fills in the command's
  // placeholders and starts it the package's way, with `environment` over
  // the test's own (FOSSIL unset unless it is given there).
  testing::AssertionResult StartDoor(const StandInCaller& caller, const Environment& environment);

  TmuxPane& pane() { return *pane_; }
  // The door's wait status once it has ended, as the board gets it; nothing
  // at the deadline.
  std::optional<int> WaitForDoor(std::chrono::milliseconds timeout = kGuard);
  bool DoorRunning();
  // Whether the door has come to wait for the caller's key (blocked in a
  // long wait), so that a hang-up lands there; false when it ended first.
  bool DoorWaitsForAKey(std::chrono::milliseconds timeout = kGuard);
  // The board hangs up after the door: its socket closed.
  void HangUp();
  // The caller hangs up: the telnet client goes with its pane.
  void CallerHangsUp();

  struct SentSignal {
    int signal;
    std::chrono::milliseconds after;  // since the board saw the hang-up
  };
  std::vector<SentSignal> SignalsSent() const;
  // The door's standard error, where the board keeps it.
  std::string BoardLog() const;
  // The running door's command line as /proc shows it: the program's name
  // and its arguments, or nothing once it has gone. The process the board
  // started is the door itself only when the wrapper hands over with exec.
  std::optional<std::vector<std::string>> DoorCommandLine() const;
  // The command as started, its placeholders filled in.
  const std::vector<std::string>& StartedCommand() const { return started_; }
  // What the door and the board sent the caller, as the board wrote it.
  std::string SentToCaller() const;

 private:
  struct Shared;
  void Serve();

  BoardPackage package_;
  std::filesystem::path node_;
  std::unique_ptr<TmuxPane> pane_;
  UniqueFd listener_;
  UniqueFd caller_;
  std::vector<std::string> started_;
  std::unique_ptr<Shared> shared_;
  std::unique_ptr<Process> door_;
  std::thread board_;
};

}  // namespace tembrel::process_test
