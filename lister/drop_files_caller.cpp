#include "lister/drop_files_caller.h"

#include "door/door_sys.h"
#include "door/platform/files.h"
#include "lister/door_sys_caller.h"
#include "lister/sysop_note.h"

namespace tembrel {

Caller Door32SysCallerOf(const dovian::Door32SysCaller& read) {
  Caller caller;
  caller.name = read.name;
  caller.ansi = read.ansi;
  caller.lineRate = read.lineRate;
  TakeDoor32SysLine(read, caller);
  return caller;
}

void TakeDoor32SysLine(const dovian::Door32SysCaller& read, Caller& caller) {
  if (read.telnetHandle) {
    caller.line = CallerLine{.choice = LineChoice::kDescriptor, .descriptor = *read.telnetHandle};
  }
}

namespace {

// Without /Y, a two-digit year that the window would make a year of this
// century up to today is a board of this century read by the rule of the
// last one: the run ends on its wrong year, and the sysop hears the cure.
void NoteCenturyYear(dovian::Door& door, const dovian::DoorSysCaller& read) {
  if (door.calendar.Years() != dovian::YearRule::kNineteenHundreds || !read.twoDigitYear) return;
  const std::uint16_t windowed =
      dovian::FullYear(read.lastLogIn.year - 1900, dovian::YearRule::kCenturyWindow);
  if (windowed < 2000 || windowed > dovian::GetNow(door.machine.timer).year) return;
  const int yy = read.lastLogIn.year % 100;
  SysopNote(door, "DOOR.SYS: the year " + std::string(yy < 10 ? "0" : "") + std::to_string(yy) +
                      " reads as " + std::to_string(read.lastLogIn.year) +
                      "; a board of this century needs /Y.");
}

}  // namespace

std::string ReadDropFiles(dovian::Door& door, ListerState& state) {
  dovian::DoorSysCaller doorSys;
  dovian::ReadDoorSys(door.runtime, door.errors, kDoorSysName, door.calendar.Years(), doorSys);
  // Taken now, a failed close with it, so that it is not taken for
  // door32.sys's below.
  const std::int16_t doorSysError = door.errors.TakeIoError();

  dovian::Door32SysCaller door32;
  dovian::ReadDoor32Sys(door.runtime, door.errors, kDoor32SysName, door32);
  const std::int16_t door32Error = door.errors.TakeIoError();
  const bool door32Missing = door32Error == dovian::platform::kFileNotFound;

  // Without door32.sys, everything is as DOOR.SYS alone has always made it;
  // with it, a missing DOOR.SYS is no fault, any other of its faults is.
  const bool doorSysMissing = doorSysError == dovian::platform::kFileNotFound;
  if (doorSysError != 0 && (door32Missing || !doorSysMissing)) {
    door.errors.Set(doorSysError);
    return std::string(kDoorSysName);
  }
  if (door32Error != 0 && !door32Missing) {
    door.errors.Set(door32Error);
    return std::string(kDoor32SysName);
  }
  if (doorSysError == 0) {
    state.caller = DoorSysCallerOf(doorSys, door.calendar);
    if (!door32Missing) TakeDoor32SysLine(door32, state.caller);
    NoteCenturyYear(door, doorSys);
  } else {
    state.caller = Door32SysCallerOf(door32);
    // Every caller would get the first-visit reply at every call.
    if (!state.useRecord) {
      SysopNote(door,
                "door32.sys holds no date of the last call: give /R, the door's record of "
                "what each caller has seen.");
    }
  }
  return std::string(kDoorSysName);
}

}  // namespace tembrel
