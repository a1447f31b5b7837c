// The settings of the remote line, shared by the FOSSIL operations and the
// remote text devices. The member initialisers are the library's start values.
#pragma once

#include <cstdint>

#include "door/runtime/device_settings.h"

namespace dovian {

struct DoorSettings {
  // The 8 bits and the line editor's echo are on from the start.
  runtime::LineSettings line{.eightBit = 1, .echo = 1};
  std::int16_t timeoutSecs = 180;     // how long sending and receiving wait
  std::uint16_t characterFormat = 3;  // added to the rate code when the rate is set: 8N1
};

}  // namespace dovian
