// Keys as a terminal sends them, turned into keys as the PC BIOS delivers
// them: ordinary characters as themselves, and the keys without a character
// (function keys, arrows, Home/End, PgUp/PgDn, Ins/Del) as character 0 with
// their PC scan code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "door/platform/keyboard.h"

namespace dovian::platform::posix {

enum class DecodeOutcome {
  kKey,         // `key` is the next key; `consumed` bytes made it
  kIgnored,     // `consumed` bytes were a sequence with no PC key; drop them
  kIncomplete,  // the bytes begin a sequence that has not all arrived yet
};

struct DecodedKey {
  DecodeOutcome outcome = DecodeOutcome::kIncomplete;
  std::size_t consumed = 0;
  KeyStroke key;
};

// PC scan codes of the keys without a character.
inline constexpr std::uint8_t kScanF1 = 0x3B;  // F1..F10 are 3Bh..44h
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPageUp = 0x49;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPageDown = 0x51;
inline constexpr std::uint8_t kScanInsert = 0x52;
inline constexpr std::uint8_t kScanDelete = 0x53;

// Decodes the first key of `bytes` (not empty) from a terminal in raw mode.
// Enter (CR) is 13, Backspace and DEL (127) are 8. `gapPassed`: no byte has
// followed the last one within the escape gap, so an unfinished sequence is
// a plain Esc (27) and the bytes after it are keys of their own.
DecodedKey DecodeTerminalKey(std::span<const std::uint8_t> bytes, bool gapPassed);

}  // namespace dovian::platform::posix
