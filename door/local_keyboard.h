// The local keyboard: a key test and a key read with extended keys
// delivered in two parts (0, then the scan code).
#pragma once

#include <cstdint>

#include "door/platform/event_wait.h"
#include "door/platform/keyboard.h"
#include "door/platform/timer.h"

namespace dovian {

class LocalKeyboard {
 public:
  LocalKeyboard(platform::Keyboard& keyboard, platform::Timer& timer, platform::EventWait& events)
      : keyboard_(keyboard), timer_(timer), events_(events) {}

  // True when ReadKey would return without waiting. Never takes a key.
  bool KeyPressed();
  // The next key, waiting for it if need be: the idle call first, then one
  // wait for a key. An extended key gives 0 and then its scan code;
  // Ctrl-Break gives 3.
  std::uint8_t ReadKey();

  std::uint8_t PendingScanCode() const { return pendingScanCode_; }

 private:
  platform::Keyboard& keyboard_;
  platform::Timer& timer_;
  platform::EventWait& events_;
  std::uint8_t pendingScanCode_ = 0;
};

}  // namespace dovian
