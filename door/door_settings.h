// The settings of the remote line, shared by the FOSSIL operations and the
// remote text devices. The member initialisers are the library's start values.
#pragma once

#include <cstdint>

namespace dovian {

struct DoorSettings {
  std::uint8_t localEcho = 0;        // characters sent are also shown locally
  std::uint8_t localKeyboard = 0;    // local keys count as input beside the caller's
  std::uint8_t carrierExitCode = 0;  // above 0: a carrier change ends the program with it
  std::uint8_t eightBit = 1;         // off: received characters are cut to 7 bits
  std::uint8_t echo = 1;             // the line editor echoes what the caller types
  std::uint8_t ignoreCarrier = 0;    // send even without a carrier
  std::uint16_t currentPort = 0;     // FOSSIL port of every driver call (0 = COM1)
  std::int16_t timeoutSecs = 180;    // how long sending and receiving wait
  std::uint16_t lineSettings = 3;    // character format added to the rate code: 8N1
};

}  // namespace dovian
