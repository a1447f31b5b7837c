// MaximusNG (src/max/core/dropfile.c, docs/wiki/door32-support.md): at
// every launch Door.Sys in its short form of 31 lines, with 01/01/90 on
// line 17 whoever calls, and door32.sys, both with LF ends, door32.sys with
// the word ANSI or ASCII on line 10. A door of the type xtern_door32 gets
// the caller's socket descriptor, named in door32.sys as a telnet handle,
// and does the telnet handling itself. The sources read name no signals
// for a hang-up, and the stand-in sends none.
#include "tests/process/stand_in/board_packages.h"
#include "tools/boardkit/door32_sys.h"
#include "tools/boardkit/door_sys.h"

namespace tembrel::process_test {

// Any descriptor MaximusNG may hand down; not 3, so that nothing here
// passes only because the door looked at 3.
constexpr int kMaximusSocket = 5;

BoardPackage MaximusNgPackage(const std::filesystem::path& wrapper) {
  BoardPackage package;
  package.name = "MaximusNG";
  package.dropFiles = [](const StandInCaller& caller, const CallFacts& facts) {
    boardkit::DoorSys doorSys{.port = "COM1:",
                              .name = caller.name,
                              .lastCallDate = "01/01/90",
                              .graphics = caller.ansi ? "GR" : "NG",
                              .lineEnd = "\n"};
    boardkit::Door32Sys door32{.commType = "2",
                               .handle = std::to_string(facts.socket),
                               .board = "MaximusNG",
                               .realName = caller.name,
                               .alias = caller.name,
                               .emulation = caller.ansi ? "ANSI" : "ASCII",
                               .node = std::to_string(facts.node),
                               .lineEnd = "\n"};
    return std::vector<DropFile>{{"Door.Sys", boardkit::DoorSysText(doorSys)},
                                 {"door32.sys", boardkit::Door32SysText(door32)}};
  };
  package.command = {wrapper.string(), "%n"};
  package.placeholders = {{"%n", Placeholder::kNodeDirectory}};
  package.way = CallerWay::kSocketOnDescriptor;
  package.socketDescriptor = kMaximusSocket;
  return package;
}

}  // namespace tembrel::process_test
