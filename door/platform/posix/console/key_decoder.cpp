#include "door/platform/posix/console/key_decoder.h"

namespace dovian::platform::posix {
namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kDel = 127;
constexpr std::uint8_t kBackspace = 8;
// A control sequence longer than this is line noise, not a key.
constexpr std::size_t kLongestSequence = 16;

DecodedKey Key(std::size_t consumed, std::uint8_t character, std::uint8_t scanCode = 0) {
  return {DecodeOutcome::kKey, consumed, KeyStroke{character, scanCode}};
}

DecodedKey Extended(std::size_t consumed, std::uint8_t scanCode) {
  return Key(consumed, 0, scanCode);
}

DecodedKey Ignored(std::size_t consumed) {
  return {DecodeOutcome::kIgnored, consumed, {}};
}

DecodedKey PlainEscape() {
  return Key(1, kEsc);
}

DecodedKey Unfinished(bool gapPassed) {
  return gapPassed ? PlainEscape() : DecodedKey{DecodeOutcome::kIncomplete, 0, {}};
}

// The final letter of ESC [ letter and ESC O letter (the same keys in the
// terminal's cursor-key and application modes).
DecodedKey LetterKey(std::uint8_t letter, std::size_t consumed) {
  switch (letter) {
    case 'A':  // cursor up
      return Extended(consumed, kScanUp);
    case 'B':  // cursor down
      return Extended(consumed, kScanDown);
    case 'C':  // cursor right
      return Extended(consumed, kScanRight);
    case 'D':  // cursor left
      return Extended(consumed, kScanLeft);
    case 'H':  // Home (xterm)
      return Extended(consumed, kScanHome);
    case 'F':  // End (xterm)
      return Extended(consumed, kScanEnd);
    case 'P':  // F1 (vt100 PF1, xterm)
    case 'Q':  // F2
    case 'R':  // F3
    case 'S':  // F4
      return Extended(consumed, static_cast<std::uint8_t>(kScanF1 + (letter - 'P')));
    default:
      return Ignored(consumed);
  }
}

// ESC [ number ~ : the vt220 editing and function keys.
DecodedKey TildeKey(unsigned number, std::size_t consumed) {
  switch (number) {
    case 1:  // Home (vt220 Find, Linux console)
    case 7:  // Home (rxvt)
      return Extended(consumed, kScanHome);
    case 2:  // Insert
      return Extended(consumed, kScanInsert);
    case 3:  // Delete
      return Extended(consumed, kScanDelete);
    case 4:  // End (vt220 Select, Linux console)
    case 8:  // End (rxvt)
      return Extended(consumed, kScanEnd);
    case 5:  // Page Up
      return Extended(consumed, kScanPageUp);
    case 6:  // Page Down
      return Extended(consumed, kScanPageDown);
    case 11:  // F1 (rxvt, vt220)
    case 12:  // F2
    case 13:  // F3
    case 14:  // F4
    case 15:  // F5
      return Extended(consumed, static_cast<std::uint8_t>(kScanF1 + (number - 11)));
    case 17:  // F6 (numbers 16 and 22 are skipped by the vt220)
    case 18:  // F7
    case 19:  // F8
    case 20:  // F9
    case 21:  // F10
      return Extended(consumed, static_cast<std::uint8_t>(kScanF1 + 5 + (number - 17)));
    default:
      return Ignored(consumed);
  }
}

// ESC [ parameters final: a control sequence. Modifiers after ';' (Shift,
// Ctrl, Alt as xterm reports them: ESC [ 1 ; 5 A) leave the key as it is.
DecodedKey ControlSequence(std::span<const std::uint8_t> bytes, bool gapPassed) {
  if (bytes.size() < 3) return Unfinished(gapPassed);
  if (bytes[2] == '[') {
    // ESC [ [ A .. ESC [ [ E: F1 to F5 of the Linux console.
    if (bytes.size() < 4) return Unfinished(gapPassed);
    if (bytes[3] >= 'A' && bytes[3] <= 'E') {
      return Extended(4, static_cast<std::uint8_t>(kScanF1 + (bytes[3] - 'A')));
    }
    return Ignored(4);
  }
  unsigned number = 0;
  bool inFirstNumber = true;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (i > kLongestSequence) return PlainEscape();
    if (b >= '0' && b <= '9') {
      if (inFirstNumber) number = number * 10 + static_cast<unsigned>(b - '0');
      continue;
    }
    if (b >= 0x20 && b <= 0x3F) {  // ';', other parameter and intermediate bytes
      inFirstNumber = false;
      continue;
    }
    if (b >= 0x40 && b <= 0x7E) {
      if (b == '~') return TildeKey(number, i + 1);
      return LetterKey(b, i + 1);
    }
    return PlainEscape();  // not a control sequence after all
  }
  return Unfinished(gapPassed);
}

}  // namespace

DecodedKey DecodeTerminalKey(std::span<const std::uint8_t> bytes, bool gapPassed) {
  const std::uint8_t first = bytes[0];
  if (first == kDel) return Key(1, kBackspace);
  if (first != kEsc) return Key(1, first);
  if (bytes.size() < 2) return Unfinished(gapPassed);
  if (bytes[1] == '[') return ControlSequence(bytes, gapPassed);
  if (bytes[1] == 'O') {
    // ESC O letter: the application-mode cursor keys and F1 to F4.
    if (bytes.size() < 3) return Unfinished(gapPassed);
    return LetterKey(bytes[2], 3);
  }
  // Esc followed by some other key (as Alt sends it): Esc is a key of its
  // own and the next byte is the next key.
  return PlainEscape();
}

}  // namespace dovian::platform::posix
