// Where standard input and output go: the console or the caller's line, how
// the line's input is taken, and the console devices kept for the way back.
#pragma once

#include <cstdint>

#include "door/runtime/text_device.h"

namespace dovian {

struct DeviceState {
  // On: standard input and output are the console devices.
  bool localMode = true;
  // On: a transfer of the remote input takes a whole edited line; off: one key.
  bool lineMode = true;
  runtime::TextDevice savedConsoleInput;
  runtime::TextDevice savedConsoleOutput;
  // What SelectDevice replaced, put back by RestoreSelection. One slot:
  // device operations never run inside one another.
  runtime::LineSettings savedSelection;
};

}  // namespace dovian
