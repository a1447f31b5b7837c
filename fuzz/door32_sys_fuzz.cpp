// The door32.sys reader over arbitrary bytes: one byte of options (bit 0: a
// good DOOR.SYS lies beside it), then door32.sys, read by the program's
// reader of the drop files. Its text must read the same with LF alone for
// CR LF, and the caller's line must be the socket it names or none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/door32_sys.h"
#include "door/drop_file.h"
#include "door/error_status.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/sim_run.h"
#include "lister/drop_files_caller.h"
#include "lister/lister_state.h"
#include "tools/boardkit/door_sys.h"

// Reads the same bytes twice, once through the program's reader on a simulated machine and once by
// a direct parse, and requires the two to agree on success, name and line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  // Taken before Rest, since Rest and RestText hand on what is left without using it up; the file
  // stored here and the text parsed later are therefore the same bytes.
  const bool withDoorSys = (input.Byte() & 1) != 0;
  sim::SimMachine m;
  m.files.PutFile("door32.sys", input.Rest());
  if (withDoorSys) m.files.PutFile("DOOR.SYS", boardkit::DoorSysText({.name = "Door Sys"}));

  tembrel::ListerState state;
  state.readerMode = tembrel::ReaderMode::kDoorSys;
  // A marker that shows whether a failed read wrote to the caller.
  state.caller.name = "untouched";
  std::int16_t error = 0;
  std::string failed;
  const sim::RunResult result = fuzz::RunOnSim(m, [&](dovian::Door& door) {
    failed = tembrel::ReadDropFiles(door, state);
    error = door.errors.TakeIoError();
  });

  fuzz::Require(!result.exited, "the reader never ends the program itself");
  fuzz::Require(m.files.OpenFiles() == 0, "the drop files are closed on every path");
  fuzz::Require(error == 0 || error == dovian::ErrDoorSysForm, "only the form can be wrong");

  // Cut at the reader's limit, so that in an overlong file both readings judge the same front
  // part.
  const std::string_view text = input.RestText().substr(0, dovian::kDropFileMaxRead);
  dovian::Door32SysCaller crLf;
  const bool reads = dovian::ParseDoor32Sys(text, crLf);
  fuzz::Require(reads == (error == 0), "the file reads as its text parses");
  if (!reads) {
    fuzz::Require(failed == tembrel::kDoor32SysName, "the failure names door32.sys");
    fuzz::Require(state.caller.name == "untouched", "a failed read leaves the caller alone");
    return 0;
  }
  fuzz::Require(!crLf.telnetHandle || *crLf.telnetHandle >= 0, "a handle is a descriptor");
  const tembrel::CallerLine line = state.caller.line;
  // With a handle of 5 the line must be descriptor 5; with no handle any other choice passes,
  // because DOOR.SYS may have given the line.
  fuzz::Require(crLf.telnetHandle ? line.choice == tembrel::LineChoice::kDescriptor &&
                                        line.descriptor == *crLf.telnetHandle
                                  : line.choice != tembrel::LineChoice::kDescriptor,
                "the line is the socket door32.sys names, or the other file's");
  // DOOR.SYS takes precedence for the name, even when door32.sys holds one.
  if (withDoorSys) {
    fuzz::Require(state.caller.name == "Door Sys" && state.caller.lastCall.has_value(),
                  "DOOR.SYS gives the caller and the date");
  } else {
    fuzz::Require(state.caller.name == crLf.name && crLf.name.size() <= dovian::kDoor32NameMax,
                  "the name is door32.sys's, within the user record's 36 characters");
    fuzz::Require(!state.caller.lastCall.has_value(), "door32.sys holds no date");
  }

  dovian::Door32SysCaller lf;
  // The second record starts fresh, so a match cannot come from values the first parse left.
  fuzz::Require(dovian::ParseDoor32Sys(fuzz::WithLfEnds(text), lf) && lf == crLf,
                "CR LF and LF ends read the same");
  return 0;
}
