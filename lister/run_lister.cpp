#include "lister/run_lister.h"

#include <string>

#include "door/date_time.h"
#include "door/prm_file.h"
#include "lister/caller_readers.h"
#include "lister/caller_record.h"
#include "lister/command_line.h"
#include "lister/file_list_scan.h"
#include "lister/last_login.h"
#include "lister/lister_state.h"
#include "lister/output.h"
#include "lister/pager.h"
#include "lister/sysop_note.h"

namespace tembrel {
namespace {

// The settings the door runs with: 7-bit input, the caller's output shown
// locally, a carrier change ending the program with 8, two minutes to type.
void SetUpLibrary(dovian::DoorSettings& settings) {
  settings.line.eightBit = 0;
  settings.line.localEcho = 1;
  settings.line.localKeyboard = 0;
  settings.line.carrierExitCode = 8;
  settings.timeoutSecs = 120;
  settings.line.echo = 1;
}

// In the first usage form the board's parameter file gives the task, the
// port and the user-file directory; whatever it could not give stays 0 or
// empty, and its error is nobody's concern.
void ReadBoard(dovian::Door& door, ListerState& state) {
  dovian::ReadPrmFile(door.runtime, door.errors, PrmFileName(state.prmOrPath), state.board);
  state.task = state.board.Task();
  state.port = state.board.Port();
  state.systemPath = CutText(state.board.SystemPath(), kSystemPathMax);
}

[[noreturn]] void FossilProblem(dovian::Door& door, const ListerState& state) {
  door.remote.RestoreLocal();
  WriteLine(door, "Fossil Problem");
  LogLine(door, state, "!", "Fossil Problem");
  door.runtime.Halt(6);
}

// Binds standard input and output to the caller's line. Without a FOSSIL
// driver the program ends with status 6; without a carrier it goes on on
// the local screen and keyboard.
void OpenLine(dovian::Door& door, ListerState& state) {
  const CallerLine& line = state.caller.line;
  // The caller's socket, handed down by the board for this call, becomes
  // the port's line. A handle that cannot be one would leave the caller
  // before a blank screen until the time-out: the door ends at once, as
  // for a port that does not open, and tells the sysop why.
  if (line.choice == LineChoice::kDescriptor) {
    std::string why;
    if (!door.driver.BindTelnet(state.port, line.descriptor, why)) {
      SysopNote(door, "door32.sys: the caller's handle: " + why + ".");
      FossilProblem(door, state);
    }
  }
  // The port the board opened for this call wins over the configured one.
  if (line.choice == LineChoice::kPort) state.port = line.port;
  // The local line, the sysop at the board's own keyboard: the run goes on
  // as after no carrier at opening, on a line of the library's own, and the
  // machine's driver is asked for nothing.
  if (line.choice == LineChoice::kLocalLine) door.driver.UseLocalLine();
  // Asked for before the port opens, so that the caller's first byte is
  // already in the caller's characters; the port is only known now (the
  // parameter file or DOOR.SYS may give it).
  if (state.utf8Caller) door.driver.SendUtf8(state.port);
  if (!state.rateFromCaller) state.caller.lineRate = 0;
  door.remote.OpenRemote(state.port, state.caller.lineRate);
  const std::int16_t opened = door.errors.TakeError();
  if (opened == dovian::ErrNoCarrier) {
    door.remote.SetDtr(door.runtime.Input(), 0);
  } else if (opened != 0) {
    FossilProblem(door, state);
  }
  door.remote.PurgeInput(door.runtime.Input());
}

}  // namespace

void RunLister(dovian::Door& door, std::span<const std::string> arguments) {
  SetUpLibrary(door.settings);
  // The program state lives for the whole run; the run ends inside this
  // function on every path.
  ListerState state;

  if (AsksForUsage(arguments)) {
    WriteUsage(door.runtime);
    door.runtime.Halt(0);
  }

  const UsageForm form = ReadArguments(arguments, state);
  // Every date of the run is read and written under this one rule.
  door.calendar.SetYearRule(ChosenYearRule(state.flags));
  if (form == UsageForm::kParameterFile) ReadBoard(door, state);
  ReadCaller(door, state);
  // A caller whose file holds no date is shown the first second the
  // calendar counts, as a last call of 0 is.
  state.LastLoginText() = CutText(door.calendar.FormatDateTime(door.calendar.SecondsToDateTime(
                                      state.caller.lastCall.value_or(0))),
                                  kLastLoginTextMax);

  OpenLine(door, state);
  LogLine(door, state, "+", CallerTag(state) + ": start.");
  door.remote.SetAnsi(door.runtime.Output(), state.caller.ansi ? 1 : 0);
  Colour(door, 10);
  WriteLine(door);
  WriteLine(door, "Tembrel! 1.01 - An Ulvara util for Opus 1.1x");

  LookUpCaller(door, state);
  AskLastLogin(door, state);
  const dovian::DateTime scanDay = dovian::GetNow(door.machine.timer);
  ScanFileList(door, state);
  RecordCaller(door, state, scanDay);
  EndList(door, state);
  LogLine(door, state, "-", CallerTag(state) + ": Normal ending.");
  Colour(door, 3);
  door.runtime.Halt(0);
}

}  // namespace tembrel
