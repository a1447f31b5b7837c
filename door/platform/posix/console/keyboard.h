// The sysop's keyboard: standard input, as keys. On a terminal (raw mode)
// escape sequences become extended keys (key_decoder.h); an Esc with nothing
// after it within the escape gap is a plain Esc. When standard input is not
// a terminal, its bytes are the keys, a line end (LF, or CR LF) being one
// Enter (13). At the end of the input no key will ever come. When standard
// input is the caller's line, no local key ever arrives.
#pragma once

#include <chrono>
#include <optional>

#include "door/platform/keyboard.h"
#include "door/platform/posix/console/console_input.h"
#include "door/platform/posix/system/input_watch.h"

namespace dovian::platform::posix {

// How long an Esc waits for the rest of its sequence. Sequences arrive in
// one piece from a terminal, and over a network within a packet.
inline constexpr std::chrono::milliseconds kEscapeGap{50};

class PosixKeyboard final : public Keyboard, public InputWatch {
 public:
  explicit PosixKeyboard(ConsoleInput& input) : input_(input) {}

  // Never waits: looks at what the kernel holds and decodes it.
  bool KeyWaiting() override;
  // The key KeyWaiting() found; {0, 0} when there is none.
  KeyStroke TakeKey() override;
  // The input has ended and no key is left.
  bool NoMoreKeys();

  bool InputBuffered() override { return KeyWaiting(); }
  // Keys matter only to a wait for input; a sleep does not watch for them.
  void Watch(std::vector<pollfd>& fds, WaitKind kind) override {
    if (kind == WaitKind::kInput) input_.WatchDescriptor(fds);
  }
  // An Esc alone so far is decided when its gap runs out.
  std::optional<std::chrono::steady_clock::time_point> WakeAt() override {
    if (ready_ || !input_.terminal() || input_.bytes().empty()) return std::nullopt;
    return input_.lastArrival() + kEscapeGap;
  }

 private:
  void Decode();

  ConsoleInput& input_;
  std::optional<KeyStroke> ready_;
  // Piped input: a CR was the last key, so an LF right after it is the
  // same Enter.
  bool afterCr_ = false;
};

}  // namespace dovian::platform::posix
