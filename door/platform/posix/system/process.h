// The end of the program on the real machine.
#pragma once

#include <functional>
#include <memory>

#include "door/platform/process.h"

namespace dovian::platform::posix {

// Exit(status) runs `beforeExit` (the lines and the screen get what they
// still hold, the screen waiting at most a second), puts the terminal and
// every line descriptor back as they were (restore_record.h) and ends the
// process with `status`; C stdio buffers are flushed on the way. The
// runtime has closed its streams, so the caller's last output has already
// been drained to the line.
std::unique_ptr<Process> MakePosixProcess(std::function<void()> beforeExit = {});

}  // namespace dovian::platform::posix
