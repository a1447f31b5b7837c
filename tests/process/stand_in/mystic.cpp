// Mystic 1.10 on Linux (mystic/bbs_doors.pas): DOOR.SYS and door32.sys with
// LF ends (it writes CR LF only when told /DOS); DOOR.SYS line 17 the
// caller's last call and line 43 00/00/00; door32.sys comm type 2 with
// handle 0, since the board itself runs with the caller's socket as its
// standard input and output and the door inherits them. It hands the door
// the socket as it is: the door reads telnet, and no byte is converted for
// the caller. Nothing is relayed, so the door sees the caller go itself;
// no signal is named for a hang-up.
#include "tests/process/stand_in/board_packages.h"
#include "tools/boardkit/door32_sys.h"
#include "tools/boardkit/door_sys.h"

namespace tembrel::process_test {

BoardPackage MysticPackage(const std::filesystem::path& wrapper) {
  BoardPackage package;
  package.name = "Mystic";
  package.dropFiles = [](const StandInCaller& caller, const CallFacts& facts) {
    boardkit::DoorSys doorSys{.port = "COM1:",
                              .name = caller.name,
                              .lastCallDate = caller.lastCall,
                              .graphics = caller.ansi ? "GR" : "NG",
                              .longForm = true,
                              .newFilesScanDate = "00/00/00",
                              .lineEnd = "\n"};
    boardkit::Door32Sys door32{.commType = "2",
                               .handle = std::to_string(facts.socket),
                               .board = "Mystic BBS 1.10",
                               .realName = caller.name,
                               .alias = caller.name,
                               .emulation = caller.ansi ? "1" : "0",
                               .node = std::to_string(facts.node),
                               .lineEnd = "\n"};
    return std::vector<DropFile>{{"DOOR.SYS", boardkit::DoorSysText(doorSys)},
                                 {"door32.sys", boardkit::Door32SysText(door32)}};
  };
  package.command = {wrapper.string(), "%P", "%3"};
  package.placeholders = {{"%P", Placeholder::kDropFileDirectory}, {"%3", Placeholder::kNode}};
  package.way = CallerWay::kSocketAsStandardIo;
  return package;
}

}  // namespace tembrel::process_test
