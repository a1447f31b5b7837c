// The DOOR.SYS reader over arbitrary bytes: one byte of options (bit 0: the
// century window), then the file. The program's read of the drop files with
// its caller record, then the last-log-in text made of it under the same
// rule; and the same text with LF alone for every CR LF, which must read
// the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/date_time.h"
#include "door/door_sys.h"
#include "door/error_status.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/sim_run.h"
#include "lister/drop_files_caller.h"
#include "lister/lister_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const dovian::YearRule years = (input.Byte() & 1) != 0 ? dovian::YearRule::kCenturyWindow
                                                         : dovian::YearRule::kNineteenHundreds;
  sim::SimMachine m;
  m.files.PutFile("DOOR.SYS", input.Rest());

  tembrel::ListerState state;
  state.readerMode = tembrel::ReaderMode::kDoorSys;
  state.caller.name = "untouched";
  std::int16_t error = 0;
  std::string shown;
  const sim::RunResult result = fuzz::RunOnSim(m, [&](dovian::Door& door) {
    door.calendar.SetYearRule(years);
    tembrel::ReadDropFiles(door, state);
    error = door.errors.TakeIoError();
    shown = door.calendar.FormatDateTime(
        door.calendar.SecondsToDateTime(state.caller.lastCall.value_or(0)));
  });

  fuzz::Require(!result.exited, "the reader never ends the program itself");
  fuzz::Require(m.files.OpenFiles() == 0, "DOOR.SYS is closed on every path");
  fuzz::Require(error == 0 || error == dovian::ErrDoorSysForm, "only the form can be wrong");
  fuzz::Require(shown.size() <= 22, "the last-log-in text keeps to its 22 characters");

  // The reader looks at the front of a file only.
  const std::string_view text = input.RestText().substr(0, dovian::kDoorSysMaxRead);
  dovian::DoorSysCaller crLf;
  const dovian::DoorSysFault fault = dovian::ParseDoorSys(text, years, crLf);
  fuzz::Require((fault == dovian::DoorSysFault::kNone) == (error == 0),
                "the file reads as its text parses");
  if (error != 0) {
    fuzz::Require(state.caller.name == "untouched", "a failed read leaves the caller alone");
    return 0;
  }
  fuzz::Require(state.caller.name.size() <= dovian::kDoorSysNameMax,
                "the name keeps to the user record's 36 characters");
  fuzz::Require(state.caller.lastCall.has_value(), "a DOOR.SYS that reads gives a last call");
  fuzz::Require(years != dovian::YearRule::kCenturyWindow || shown.size() == 18,
                "a windowed last-log-in text has 18 characters");
  const dovian::DateTime d = crLf.lastLogIn;
  fuzz::Require(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31,
                "the last log-in is a date of the forms read");
  fuzz::Require(d.hour == 0 && d.min == 0 && d.sec == 0, "the last log-in is at midnight");
  fuzz::Require(crLf.portKind != dovian::DoorSysPort::kNotGiven || crLf.port == 0,
                "no port is made up");

  dovian::DoorSysCaller lf;
  fuzz::Require(dovian::ParseDoorSys(fuzz::WithLfEnds(text), years, lf) == fault && lf == crLf,
                "CR LF and LF ends read the same");
  return 0;
}
