// The caller of a board of today under /D: DOOR.SYS, door32.sys or both, in
// the current directory, each found in any letter case.
//
//   files present        the caller and dates from   the line from
//   DOOR.SYS             DOOR.SYS                    DOOR.SYS line 1
//   door32.sys           door32.sys (no date)        door32.sys
//   both                 DOOR.SYS                    door32.sys, else DOOR.SYS line 1
//   neither              "Error Reading: DOOR.SYS"
#pragma once

#include <string>

#include "door/door.h"
#include "door/door32_sys.h"
#include "lister/caller.h"
#include "lister/lister_state.h"

namespace tembrel {

// The names the door reports a drop file by, whatever case it was found in.
inline constexpr std::string_view kDoorSysName = "DOOR.SYS";
inline constexpr std::string_view kDoor32SysName = "DOOR32.SYS";

// The caller door32.sys describes: the name, the ANSI flag and the line
// rate, no last call, and the caller's telnet socket when the board hands
// one down.
Caller Door32SysCallerOf(const dovian::Door32SysCaller& read);

// The line door32.sys gives `caller`: its telnet socket when it names one;
// otherwise the caller keeps the line it has.
void TakeDoor32SysLine(const dovian::Door32SysCaller& read, Caller& caller);

// Reads the drop files into `state.caller`, as the table above says. On
// failure leaves the error in ErrorStatus and answers the name of the file
// that failed, for the run's "Error Reading: " report; `state.caller` is
// then unchanged.
std::string ReadDropFiles(dovian::Door& door, ListerState& state);

}  // namespace tembrel
