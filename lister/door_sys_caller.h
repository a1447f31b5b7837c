// The caller of a board of today: DOOR.SYS in the current directory (the
// board writes it into the node's directory and starts the door there),
// taken into the program's caller record and line.
#pragma once

#include "door/date_time.h"
#include "door/door.h"
#include "door/door_sys.h"
#include "lister/caller.h"
#include "lister/lister_state.h"

namespace tembrel {

// The last call the caller record holds for a DOOR.SYS date: the date's
// seconds, or -1 for a year the seconds cannot hold, which every later rule
// takes for a wrong year.
dovian::EpochSeconds DoorSysLastCall(dovian::Calendar& calendar, dovian::DateTime lastLogIn);

// The caller DOOR.SYS describes: the name, ANSI flag, line rate and last
// call, and the port the board opened for this call (or the board's own
// keyboard for "COM0:"), which wins over the configured one.
Caller DoorSysCallerOf(const dovian::DoorSysCaller& read, dovian::Calendar& calendar);

}  // namespace tembrel
