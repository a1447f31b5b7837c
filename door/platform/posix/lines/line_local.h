// The local line: the sysop's test at the board's own keyboard, for every
// port the FOSSIL variable does not list. The driver answers, there is never
// a carrier and never line input; characters sent are taken and dropped
// (they reach the screen through the local echo), keys come from the
// console keyboard. The screen is this line's caller's: its output is the
// screen's, empty when the screen holds nothing and stuck when the screen
// takes nothing.
#pragma once

#include <memory>

#include "door/platform/posix/console/console_screen.h"
#include "door/platform/posix/lines/line.h"

namespace dovian::platform::posix {

// `screen`: the local screen, or null when the console is itself a line.
std::unique_ptr<Line> MakeLocalLine(const LocalScreen* screen);

}  // namespace dovian::platform::posix
