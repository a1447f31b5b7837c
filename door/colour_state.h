// The PC text attribute being built, and the one last written to the console.
#pragma once

#include <cstdint>

namespace dovian {

struct ColourState {
  // Bits 0-2 foreground, 3 bright, 4-6 background, 7 blink.
  std::uint8_t textAttr = 0;
  // The attribute last written to the console in the local mode.
  std::uint8_t localAttr = 0;
};

}  // namespace dovian
