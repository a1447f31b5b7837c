// The local keyboard of the machine the door runs on, as the BIOS keyboard
// service offers it: a key-waiting test and a key read.
#pragma once

#include <cstdint>

namespace dovian::platform {

// One key as the BIOS delivers it. A key without a character (F1, arrows)
// has character 0 and its PC scan code; Ctrl-Break is character 0, scan 0.
struct KeyStroke {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key is waiting; the key stays in the buffer (INT 16h, 01h).
  virtual bool KeyWaiting() = 0;
  // Takes the next key out of the buffer (INT 16h, 00h). Only called after
  // KeyWaiting() said true; with no key waiting it returns {0, 0}.
  virtual KeyStroke TakeKey() = 0;
};

}  // namespace dovian::platform
