// Standard error on the real machine: descriptor 2, as the board left it.
#pragma once

#include <memory>

#include "door/platform/standard_error.h"

namespace dovian::platform::posix {

// Each line goes out in one write with an LF, waiting while the descriptor
// is full; a descriptor that is closed or whose reader has gone loses it.
std::unique_ptr<StandardError> MakePosixStandardError();

}  // namespace dovian::platform::posix
