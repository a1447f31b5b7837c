// A line for the sysop on standard error: the console the board shows, even
// when standard output is the caller's line.
#pragma once

#include <string_view>

#include "door/door.h"

namespace tembrel {

// Writes "Tembrel: ", `text` and a line end on standard error.
void SysopNote(dovian::Door& door, std::string_view text);

}  // namespace tembrel
