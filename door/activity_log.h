// The board's activity log: one call appends one tagged, time-stamped line.
#pragma once

#include <string_view>

#include "door/date_time.h"
#include "door/error_status.h"
#include "door/platform/timer.h"
#include "door/runtime/text_runtime.h"

namespace dovian {

// Appends "T DD Mon hh:mm:ss text" and CR LF to `logName` (created when it
// does not exist), cut to 80 characters before the line end; T is the tag's
// first character, a space for an empty tag. When the log's last byte is
// not LF the line begins with CR LF, so it is never glued to a piece left
// without its line end (AppendStart, text_runtime.h). Clears ErrorStatus
// first; on return it holds the error number of the first step that
// failed, or 0.
// The stamp is the calendar's (always 15 characters under the window).
void WriteLog(runtime::TextRuntime& runtime, ErrorStatus& errors, platform::Timer& timer,
              std::string_view logName, std::string_view tag, std::string_view text,
              const Calendar& calendar);

}  // namespace dovian
