// The settings of the caller's line that the library keeps for itself and
// every remote device keeps a copy of: a device operation runs with the
// device's settings selected and puts the library's back afterwards. A new
// setting of the line is one more field here.
#pragma once

#include <cstdint>

namespace dovian::platform {

struct LineSettings {
  std::uint16_t port = 0;            // FOSSIL port of every driver call (0 = COM1)
  std::uint8_t localEcho = 0;        // characters sent are also shown locally
  std::uint8_t localKeyboard = 0;    // local keys count as input beside the caller's
  std::uint8_t carrierExitCode = 0;  // above 0: a carrier change ends the program with it
  std::uint8_t eightBit = 0;         // off: received characters are cut to 7 bits
  std::uint8_t echo = 0;             // the line editor echoes what the caller types
  std::uint8_t ignoreCarrier = 0;    // send even without a carrier
};

}  // namespace dovian::platform
