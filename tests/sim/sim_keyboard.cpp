/*
 * Holds scripted keys in a queue and hands out the front one once the virtual clock has reached
 * its time.
 */
#include "tests/sim/sim_keyboard.h"

namespace sim {

void SimKeyboard::Press(KeyStroke key, Nanos at) {
  keys_.push_back({key, at});
}

void SimKeyboard::Type(std::string_view text, Nanos at) {
  for (const char c : text) Press(CharKey(c), at);
}

bool SimKeyboard::KeyWaiting() {
  return !keys_.empty() && keys_.front().at <= clock_.Elapsed();
}

std::optional<Nanos> SimKeyboard::NextKeyAt() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front().at;
}

KeyStroke SimKeyboard::TakeKey() {
  // The same value as kCtrlBreak, so only KeyWaiting beforehand tells that key from no key.
  if (!KeyWaiting()) return KeyStroke{0, 0};
  const KeyStroke key = keys_.front().key;
  keys_.pop_front();
  ++taken_;
  return key;
}

}  // namespace sim
