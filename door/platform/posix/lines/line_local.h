// The local line: the sysop's test at the board's own keyboard, for every
// port the FOSSIL variable does not list. The driver answers, there is never
// a carrier and never line input; characters sent are taken and dropped
// (they reach the screen through the local echo), keys come from the
// console keyboard.
#pragma once

#include <memory>

#include "door/platform/posix/lines/line.h"

namespace dovian::platform::posix {

std::unique_ptr<Line> MakeLocalLine();

}  // namespace dovian::platform::posix
