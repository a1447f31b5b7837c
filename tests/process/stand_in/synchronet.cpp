// Synchronet 3.2x (src/sbbs3/xtrn_sec.cpp, xtrn.cpp): DOOR.SYS and
// DOOR32.SYS with LF ends, as for every native door; DOOR.SYS line 17 the
// previous call and line 43 the caller's real new-files scan date;
// DOOR32.SYS comm type 0 with handle -1 for a door on standard I/O. That
// door runs on a pty sized to the caller's screen, with TERM set; the
// board is the telnet server, converts code page 437 to UTF-8 for a UTF-8
// caller and keeps the door's standard error in its log. On a hang-up:
// SIGHUP, 5 s, SIGTERM, 5 s, SIGKILL. With its I/O method "socket" the
// door gets a duplicate of the caller's socket instead, named in
// DOOR32.SYS with comm type 2, and the bytes go both ways as they are.
#include <signal.h>

#include "tests/process/stand_in/board_packages.h"
#include "tools/boardkit/door32_sys.h"
#include "tools/boardkit/door_sys.h"

namespace tembrel::process_test {

BoardPackage SynchronetPackage(const std::filesystem::path& wrapper) {
  BoardPackage package;
  package.name = "Synchronet";
  package.dropFiles = [](const StandInCaller& caller, const CallFacts& facts) {
    boardkit::DoorSys doorSys{.port = "COM1:",
                              .name = caller.name,
                              .lastCallDate = caller.lastCall,
                              .graphics = caller.ansi ? "GR" : "NG",
                              .longForm = true,
                              .newFilesScanDate = caller.newScan,
                              .lineEnd = "\n"};
    boardkit::Door32Sys door32{.commType = "0",
                               .handle = "-1",
                               .board = "Synchronet 3.20",
                               .realName = caller.name,
                               .alias = caller.name,
                               .emulation = caller.ansi ? "1" : "0",
                               .node = std::to_string(facts.node),
                               .lineEnd = "\n"};
    return std::vector<DropFile>{{"DOOR.SYS", boardkit::DoorSysText(doorSys)},
                                 {"DOOR32.SYS", boardkit::Door32SysText(door32)}};
  };
  package.command = {wrapper.string(), "%n", "%#"};
  package.placeholders = {{"%n", Placeholder::kNodeDirectory}, {"%#", Placeholder::kNode}};
  package.way = CallerWay::kPty;
  package.relay.cp437ToUtf8 = true;
  package.hangUp = {{SIGHUP, std::chrono::seconds(5)},
                    {SIGTERM, std::chrono::seconds(5)},
                    {SIGKILL, std::chrono::seconds(0)}};
  return package;
}

BoardPackage SynchronetSocketPackage(const std::filesystem::path& wrapper) {
  BoardPackage package = SynchronetPackage(wrapper);
  const auto standardIo = package.dropFiles;
  package.dropFiles = [standardIo](const StandInCaller& caller, const CallFacts& facts) {
    std::vector<DropFile> files = standardIo(caller, facts);
    files.back().text = boardkit::Door32SysText({.commType = "2",
                                                 .handle = std::to_string(facts.socket),
                                                 .board = "Synchronet 3.20",
                                                 .realName = caller.name,
                                                 .alias = caller.name,
                                                 .emulation = caller.ansi ? "1" : "0",
                                                 .node = std::to_string(facts.node),
                                                 .lineEnd = "\n"});
    return files;
  };
  package.way = CallerWay::kSocketOnDescriptor;
  // Any number the board's duplicate happens to get.
  package.socketDescriptor = 5;
  return package;
}

}  // namespace tembrel::process_test
