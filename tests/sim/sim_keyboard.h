// The simulated local keyboard: keys scripted to arrive at virtual times,
// delivered the way the BIOS keyboard service delivers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "door/platform/keyboard.h"
#include "tests/sim/sim_clock.h"

namespace sim {

using dovian::platform::KeyStroke;

// A key without a character: character 0 and the PC scan code.
constexpr KeyStroke ExtendedKey(std::uint8_t scanCode) {
  return KeyStroke{0, scanCode};
}
// A key with a character; the scan code is left 0, which the library never reads.
constexpr KeyStroke CharKey(char c) {
  return KeyStroke{static_cast<std::uint8_t>(c), 0};
}

inline constexpr KeyStroke kF1 = ExtendedKey(0x3B);
inline constexpr KeyStroke kF10 = ExtendedKey(0x44);
inline constexpr KeyStroke kUpArrow = ExtendedKey(0x48);
inline constexpr KeyStroke kDownArrow = ExtendedKey(0x50);
inline constexpr KeyStroke kCtrlBreak{0, 0};
inline constexpr KeyStroke kEnter{13, 0x1C};
inline constexpr KeyStroke kEscape{27, 0x01};

class SimKeyboard final : public dovian::platform::Keyboard {
 public:
  explicit SimKeyboard(const SimClock& clock) : clock_(clock) {}

  // Scripts `key` to be pressed at virtual time `at` (default: at once).
  // Keys are delivered in the order they were scripted; a key is never
  // waiting before the keys scripted ahead of it.
  void Press(KeyStroke key, Nanos at = Nanos{0});
  // Scripts each character of `text` as a key, all at `at`.
  void Type(std::string_view text, Nanos at = Nanos{0});

  // True when the next scripted key's time has come. Takes nothing.
  bool KeyWaiting() override;
  // The next key whose time has come, or {0, 0} when none has.
  KeyStroke TakeKey() override;

  // When the next key is pressed (perhaps already); none when no key is left.
  std::optional<Nanos> NextKeyAt() const;

  // Keys scripted and not yet taken.
  std::size_t KeysLeft() const { return keys_.size(); }
  std::uint64_t KeysTaken() const { return taken_; }

 private:
  struct TimedKey {
    KeyStroke key;
    Nanos at;
  };
  const SimClock& clock_;
  std::deque<TimedKey> keys_;
  std::uint64_t taken_ = 0;
};

}  // namespace sim
