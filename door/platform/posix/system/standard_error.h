// Standard error on the real machine: descriptor 2, as the board left it,
// unless it leads to the caller.
#pragma once

#include <functional>
#include <memory>

#include "door/platform/standard_error.h"

namespace dovian::platform::posix {

// Each line goes out in one write with an LF, waiting while the descriptor
// is full; a descriptor that is closed or whose reader has gone loses it.
// While `reachesCaller` says that descriptor 2 is the caller's line (inetd,
// xinetd and a systemd socket unit give the door the caller's socket as
// descriptors 0, 1 and 2), each line goes to syslog instead.
std::unique_ptr<StandardError> MakePosixStandardError(std::function<bool()> reachesCaller);

}  // namespace dovian::platform::posix
