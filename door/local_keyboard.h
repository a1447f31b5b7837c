// The local keyboard: a key test and a key read with extended keys
// delivered in two parts (0, then the scan code).
#pragma once

#include <cstdint>

#include "door/platform/keyboard.h"
#include "door/platform/timer.h"

namespace dovian {

class LocalKeyboard {
 public:
  LocalKeyboard(platform::Keyboard& keyboard, platform::Timer& timer)
      : keyboard_(keyboard), timer_(timer) {}

  // True when ReadKey would return without waiting. Never takes a key.
  bool KeyPressed();
  // The next key, waiting for it (with the idle call) if need be. An
  // extended key gives 0 and then its scan code; Ctrl-Break gives 3.
  std::uint8_t ReadKey();

  std::uint8_t PendingScanCode() const { return pendingScanCode_; }

 private:
  platform::Keyboard& keyboard_;
  platform::Timer& timer_;
  std::uint8_t pendingScanCode_ = 0;
};

}  // namespace dovian
