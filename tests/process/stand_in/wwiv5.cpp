// WWIV 5 on Unix (bbs/dropfile.cpp, bbs/exec_unix.cpp): door.sys, the long
// form, with the caller's last-on date on line 17 and again on line 43;
// door32.sys with comm type 0, as WWIV always writes it on Unix, and the
// time left on line 9 in seconds. A door with the STDIO flag runs on a pty
// of 80x25 that the board relays to the caller: IAC and the two bytes after
// it, and Ctrl-C, never reach the door, and the door's LF goes out as
// CR LF. The sources read name no signals for a hang-up; the stand-in
// closes the pty, which is the kernel's hang-up of the door. Where the
// door's standard error goes is not said either: here onto the pty, the
// caller's screen, unless the recipe sends it elsewhere.
#include "tests/process/stand_in/board_packages.h"
#include "tools/boardkit/door32_sys.h"
#include "tools/boardkit/door_sys.h"

namespace tembrel::process_test {

BoardPackage Wwiv5Package(const std::filesystem::path& wrapper) {
  BoardPackage package;
  package.name = "WWIV";
  package.dropFiles = [](const StandInCaller& caller, const CallFacts& facts) {
    boardkit::DoorSys doorSys{.port = "COM1:",
                              .name = caller.name,
                              .lastCallDate = caller.lastCall,
                              .graphics = caller.ansi ? "GR" : "NG",
                              .longForm = true,
                              .newFilesScanDate = caller.lastCall};
    boardkit::Door32Sys door32{.commType = "0",
                               .handle = "0",
                               .board = "WWIV 5.9",
                               .realName = caller.name,
                               .alias = caller.name,
                               .minutesLeft = "3600",
                               .emulation = caller.ansi ? "1" : "0",
                               .node = std::to_string(facts.node)};
    return std::vector<DropFile>{{"door.sys", boardkit::DoorSysText(doorSys)},
                                 {"door32.sys", boardkit::Door32SysText(door32)}};
  };
  package.command = {wrapper.string(), "%R"};
  package.placeholders = {{"%R", Placeholder::kDoorSysPath}};
  package.way = CallerWay::kPty;
  package.relay.rows = 25;
  package.relay.columns = 80;
  package.relay.telnetInput = PtyRelay::TelnetInput::kIacAndNextTwoDropped;
  package.relay.dropCtrlC = true;
  package.relay.lfToCrLf = true;
  package.relay.standardErrorOnPty = true;
  package.closeLineOnHangUp = true;
  return package;
}

}  // namespace tembrel::process_test
