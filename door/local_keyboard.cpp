#include "door/local_keyboard.h"

#include <utility>

namespace dovian {

bool LocalKeyboard::KeyPressed() {
  return pendingScanCode_ != 0 || keyboard_.KeyWaiting();
}

std::uint8_t LocalKeyboard::ReadKey() {
  if (const std::uint8_t pending = std::exchange(pendingScanCode_, std::uint8_t{0}); pending != 0) {
    return pending;
  }
  // The idle call comes first, so that every wait gives time away at least
  // once; then the machine wakes the door only when a key has come.
  timer_.Idle();
  while (!keyboard_.KeyWaiting()) {
    events_.Wait({.localKey = true}, platform::kNoDeadline);
  }
  const platform::KeyStroke key = keyboard_.TakeKey();
  if (key.character != 0) return key.character;
  pendingScanCode_ = key.scanCode;
  if (key.scanCode != 0) return 0;
  return 3;  // Ctrl-Break reads as Ctrl-C
}

}  // namespace dovian
