// A line for the sysop on standard error: the console the board shows, even
// when standard output is the caller's line.
#pragma once

#include <string_view>

#include "door/door.h"

namespace tembrel {

// Writes "tembrel: " and `text` as one line on standard error.
void SysopNote(dovian::Door& door, std::string_view text);

}  // namespace tembrel
