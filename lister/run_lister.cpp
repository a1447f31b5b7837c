#include "lister/run_lister.h"

#include <string>

#include "door/date_time.h"
#include "door/prm_file.h"
#include "door/user_record.h"
#include "lister/command_line.h"
#include "lister/door_sys_caller.h"
#include "lister/file_list_scan.h"
#include "lister/last_login.h"
#include "lister/lastuser_bbs.h"
#include "lister/lister_state.h"
#include "lister/output.h"
#include "lister/pager.h"

namespace tembrel {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kHighestLastUserTask = 9;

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

// Fills the caller's record from the board's user file; ends the program
// with status 2 when it cannot be read.
void ReadCaller(dovian::Door& door, ListerState& state) {
  const bool lastUserBbs =
      state.readerMode == ReaderMode::kOpus103 || state.readerMode == ReaderMode::kMaximus102;
  if (lastUserBbs && state.task > kHighestLastUserTask) {
    WriteLine(door, std::string(1, static_cast<char>(kBell)) + "Can only handle Tasks below 10");
    door.runtime.Halt(2);
  }
  const std::string name = UserFileName(state);
  if (state.readerMode == ReaderMode::kDoorSys) {
    ReadDoorSysCaller(door, state);
  } else if (lastUserBbs) {
    ReadLastUserBbs(door, state, name, state.caller);
  } else {
    dovian::ReadOpusUser(door.runtime, door.errors, state.systemPath + name, state.caller);
  }
  if (door.errors.TakeIoError() > 0) {
    WriteLine(door, "Error Reading: " + name);
    LogLine(door, state, "!", "Error Reading: " + name);
    door.runtime.Halt(2);
  }
}

// Binds standard input and output to the caller's line. Without a FOSSIL
// driver the program ends with status 6; without a carrier it goes on on
// the local screen and keyboard.
void OpenLine(dovian::Door& door, ListerState& state) {
  // The board's own keyboard: the run goes on as after no carrier at
  // opening, on a line of the library's own, and the machine's driver is
  // asked for nothing.
  if (state.localLine) door.driver.UseBoardKeyboard();
  if (!state.rateFromCaller) state.caller.lineRate = 0;
  door.remote.OpenRemote(state.port, state.caller.lineRate);
  const std::int16_t opened = door.errors.TakeError();
  if (opened == dovian::ErrNoCarrier) {
    door.remote.SetDtr(door.runtime.Input(), 0);
  } else if (opened != 0) {
    door.remote.RestoreLocal();
    WriteLine(door, "Fossil Problem");
    LogLine(door, state, "!", "Fossil Problem");
    door.runtime.Halt(6);
  }
  door.remote.PurgeInput(door.runtime.Input());
}

}  // namespace

void RunLister(dovian::Door& door, std::span<const std::string> arguments) {
  SetUpLibrary(door.settings);
  // The program state lives for the whole run; the run ends inside this
  // function on every path.
  ListerState state;

  if (arguments.empty()) {
    WriteUsage(door.runtime);
    door.runtime.Halt(0);
  }

  if (ReadArguments(arguments, state) == UsageForm::kParameterFile) ReadBoard(door, state);
  ReadCaller(door, state);
  state.LastLoginText() = CutText(
      dovian::FormatDateTime(door.calendar.SecondsToDateTime(state.caller.lastCall, state.yearRule),
                             state.yearRule),
      kLastLoginTextMax);

  OpenLine(door, state);
  LogLine(door, state, "+", CallerTag(state) + ": start.");
  door.remote.SetAnsi(door.runtime.Output(),
                      (state.caller.userFlags & dovian::kUserFlagAnsi) != 0 ? 1 : 0);
  Colour(door, 10);
  WriteLine(door);
  WriteLine(door, "Tembrel! 1.01 - An Ulvara util for Opus 1.1x");

  AskLastLogin(door, state);
  ScanFileList(door, state);
  EndList(door, state);
  LogLine(door, state, "-", CallerTag(state) + ": Normal ending.");
  Colour(door, 3);
  door.runtime.Halt(0);
}

}  // namespace tembrel
