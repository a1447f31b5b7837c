// ENiGMA½ (core/dropfile.js, docs/_docs/modding/local-doors-abracadabra.md):
// DOOR.SYS and door32.sys with CR LF ends; DOOR.SYS line 17 is today and
// line 43 always 07/07/90; door32.sys gives comm type 2 with handle -1, as
// in its socket mode (it has no descriptor to share). With `io: stdio` the
// door runs on a pty of the board's, which is the telnet server: the board
// reads the telnet protocol and turns the door's code page 437 (the
// `encoding` default) into the caller's UTF-8. Its documents name no
// signals for a hang-up; the stand-in closes the pty, which is the kernel's
// hang-up of the door.
#include "tests/process/stand_in/board_packages.h"
#include "tools/boardkit/door32_sys.h"
#include "tools/boardkit/door_sys.h"

namespace tembrel::process_test {

BoardPackage EnigmaPackage(const std::filesystem::path& wrapper) {
  BoardPackage package;
  package.name = "ENiGMA";
  package.dropFiles = [](const StandInCaller& caller, const CallFacts& facts) {
    boardkit::DoorSys doorSys{.port = "COM1:",
                              .name = caller.name,
                              .lastCallDate = facts.today,
                              .graphics = caller.ansi ? "GR" : "NG",
                              .longForm = true,
                              .newFilesScanDate = "07/07/90"};
    boardkit::Door32Sys door32{.commType = "2",
                               .handle = "-1",
                               .board = "ENiGMA 1/2 0.0.14",
                               .realName = caller.name,
                               .alias = caller.name,
                               .emulation = caller.ansi ? "1" : "0",
                               .node = std::to_string(facts.node)};
    return std::vector<DropFile>{{"DOOR.SYS", boardkit::DoorSysText(doorSys)},
                                 {"door32.sys", boardkit::Door32SysText(door32)}};
  };
  package.command = {wrapper.string(), "{dropFilePath}", "{node}"};
  package.placeholders = {{"{dropFilePath}", Placeholder::kDropFilePath},
                          {"{node}", Placeholder::kNode}};
  package.way = CallerWay::kPty;
  package.relay.cp437ToUtf8 = true;
  package.relay.standardErrorOnPty = true;
  package.closeLineOnHangUp = true;
  return package;
}

}  // namespace tembrel::process_test
