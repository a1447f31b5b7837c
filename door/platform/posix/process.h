// The end of the program on the real machine.
#pragma once

#include <memory>

#include "door/platform/process.h"

namespace dovian::platform::posix {

// Exit(status) puts the terminal and every line descriptor back as they
// were (restore_record.h) and ends the process with `status`; C stdio
// buffers are flushed on the way. The runtime has closed its streams, so
// the caller's last output has already been drained to the line.
std::unique_ptr<Process> MakePosixProcess();

}  // namespace dovian::platform::posix
