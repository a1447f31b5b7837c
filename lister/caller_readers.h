// Finding the caller: one reader for each kind of board file, chosen by the
// reader mode from one table, each filling the same caller record.
#pragma once

#include "door/door.h"
#include "lister/lister_state.h"

namespace tembrel {

// Fills `state.caller` from the board's file that the reader mode names.
// When the file cannot be read, writes "Error Reading: " and the file's name
// on standard output and in the log and ends the program with status 2 (the
// LastUser.BBS reader ends it itself, as before a task above 9).
void ReadCaller(dovian::Door& door, ListerState& state);

}  // namespace tembrel
