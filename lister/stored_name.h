// The caller's name as the door writes it down: in the activity log and in
// the record of what each caller has seen. The caller never sees it.
#pragma once

#include <string>
#include <string_view>

namespace tembrel {

// `name` trimmed of spaces and tabs at both ends, then every control
// character (below 20h, or 7Fh) made a "?": a name from a board's file may
// hold ESC sequences, which would drive the sysop's terminal when the log
// is shown, or a CR or LF, which would break a line of the record.
std::string StoredName(std::string_view name);

// The form in which two stored names are compared: ASCII letters folded to
// lower case, blanks trimmed at both ends, every other byte as it is.
std::string MatchingName(std::string_view storedName);

}  // namespace tembrel
