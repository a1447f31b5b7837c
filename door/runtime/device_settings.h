// The library's own settings, in the slot every text device carries. The
// runtime never reads them: it copies them with the device, so that a
// remote device copied into the standard output slot keeps the line it
// runs with. A new setting of the line or of a device is one more field
// here.
#pragma once

#include <cstdint>

namespace dovian::runtime {

// The settings of the caller's line that the library keeps for itself and
// every remote device keeps a copy of: a device operation runs with the
// device's settings selected and puts the library's back afterwards.
struct LineSettings {
  std::uint16_t port = 0;            // FOSSIL port of every driver call (0 = COM1)
  std::uint8_t localEcho = 0;        // characters sent are also shown locally
  std::uint8_t localKeyboard = 0;    // local keys count as input beside the caller's
  std::uint8_t carrierExitCode = 0;  // above 0: a carrier change ends the program with it
  std::uint8_t eightBit = 0;         // off: received characters are cut to 7 bits
  std::uint8_t echo = 0;             // the line editor echoes what the caller types
  std::uint8_t ignoreCarrier = 0;    // send even without a carrier
};

// A remote device's own copy of the line settings, and what the library
// keeps per device beside them.
struct DeviceSettings {
  // The line settings the device runs with (its port among them); the
  // carrier exit code never applies inside a device operation.
  LineSettings line;
  std::uint16_t rate = 0;       // recorded only
  std::uint8_t maskedEcho = 0;  // with echo off, "." for each character
  std::uint8_t ansi = 0;        // colour sequences go to this device
  std::int16_t timeout = 0;     // recorded only
  std::uint8_t lastSentAttribute = 0;
};

}  // namespace dovian::runtime
