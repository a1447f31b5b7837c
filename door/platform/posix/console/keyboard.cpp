/*
 * Turns console input into keys one at a time. KeyWaiting, TakeKey and NoMoreKeys all go through
 * Decode, which stops once ready_ holds a key and leaves later bytes in input_.
 */
#include "door/platform/posix/console/keyboard.h"

#include "door/platform/posix/console/key_decoder.h"

namespace dovian::platform::posix {
namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

}  // namespace

void PosixKeyboard::Decode() {
  if (input_.isLine()) return;
  input_.Fill();
  while (!ready_ && !input_.bytes().empty()) {
    const auto bytes = input_.bytes();
    if (!input_.terminal()) {
      const std::uint8_t b = bytes[0];
      input_.Consume(1);
      // CR LF LF gives two Enters: the first LF is swallowed and clears afterCr_, so the second
      // counts.
      if (b == kLf && afterCr_) {
        afterCr_ = false;
        continue;
      }
      afterCr_ = b == kCr;
      ready_ = KeyStroke{b == kLf ? kCr : b, 0};
      return;
    }
    // An ended input settles an unfinished sequence at once; otherwise NoMoreKeys could answer
    // true while an Esc was still pending.
    const bool gapPassed =
        input_.ended() || std::chrono::steady_clock::now() - input_.lastArrival() >= kEscapeGap;
    const DecodedKey decoded = DecodeTerminalKey(bytes, gapPassed);
    if (decoded.outcome == DecodeOutcome::kIncomplete) return;
    input_.Consume(decoded.consumed);
    if (decoded.outcome == DecodeOutcome::kKey) ready_ = decoded.key;
  }
}

bool PosixKeyboard::KeyWaiting() {
  if (!ready_) Decode();
  return ready_.has_value();
}

KeyStroke PosixKeyboard::TakeKey() {
  if (!KeyWaiting()) return {};
  const KeyStroke key = *ready_;
  ready_.reset();
  return key;
}

bool PosixKeyboard::NoMoreKeys() {
  return !KeyWaiting() && input_.ended();
}

}  // namespace dovian::platform::posix
