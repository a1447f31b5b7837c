// The real machine: the process's console and keyboard, the monotonic tick,
// real sleep, the local clock, the machine's files, and the FOSSIL lines
// configured by the FOSSIL environment variable.
#pragma once

#include <memory>

#include "door/platform/machine.h"

namespace dovian::platform::posix {

class PosixMachine {
 public:
  virtual ~PosixMachine() = default;
  // The machine's services; valid while this object lives.
  virtual Machine& machine() = 0;
};

// Sets the real machine up: the console in raw mode when it is a terminal
// (restored on every way out, signals included), SIGPIPE ignored, the
// FOSSIL lines parsed from the environment (a malformed value is reported
// on the console, and then no port answers). One per process.
std::unique_ptr<PosixMachine> StartPosixMachine();

}  // namespace dovian::platform::posix
