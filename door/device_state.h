// Where standard input and output go: the console or the caller's line, how
// the line's input is taken, and the console devices kept for the way back.
#pragma once

#include <cstdint>

#include "door/platform/text_device.h"

namespace dovian {

// What SelectDevice replaced, put back by RestoreSelection. One slot: device
// operations never run inside one another.
struct SavedSelection {
  std::uint16_t currentPort = 0;
  std::uint8_t localEcho = 0;
  std::uint8_t localKeyboard = 0;
  std::uint8_t eightBit = 0;
  std::uint8_t echo = 0;
  std::uint8_t ignoreCarrier = 0;
  std::uint8_t carrierExitCode = 0;
};

struct DeviceState {
  // On: standard input and output are the console devices.
  bool localMode = true;
  // On: a transfer of the remote input takes a whole edited line; off: one key.
  bool lineMode = true;
  platform::TextDevice savedConsoleInput;
  platform::TextDevice savedConsoleOutput;
  SavedSelection savedSelection;
};

}  // namespace dovian
