// The door's record of what each caller has seen (/R): a file beside the
// file list, named as the list with the extension .REC, shared by every
// node that uses the list (record_text.h gives its lines). A caller found
// in it has that day at 00:00:00 as the last log-in; once the scan has
// reached the end of the list, the day the scan started is recorded.
//
// Updates of several nodes at once take the lock of the list's .LCK file,
// which is never renamed, read the record, write the new one beside it
// (.RE~), flush it and rename it over the old: a reader needs no lock and
// always finds a whole record. Nothing the record does changes the run: a
// record that cannot be read or written costs one log line.
#pragma once

#include <string>
#include <string_view>

#include "door/date_time.h"
#include "door/door.h"
#include "lister/lister_state.h"

namespace tembrel {

// The names of the record's files beside the list `listName`: its
// extension replaced by `extension` ("REC", "LCK", "RE~"), or added when it
// has none. A list whose own extension is one of these keeps it, so that
// the record never takes the list's place.
std::string RecordFileName(std::string_view listName, std::string_view extension);

// With /R: looks the caller up in the record and, when found, makes that
// day the caller's last call and last-log-in text. Says on standard error
// once what lines of the record it cannot read.
void LookUpCaller(dovian::Door& door, ListerState& state);

// With /R: records the caller as seen on `day`.
void RecordCaller(dovian::Door& door, ListerState& state, dovian::DateTime day);

}  // namespace tembrel
