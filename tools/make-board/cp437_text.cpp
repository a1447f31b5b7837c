/*
 * Converts UTF-8 text to code page 437, one character at a time: NextCharacter decodes, Cp437Byte
 * looks up the byte, and the first failure of either gives up the whole text.
 */
#include "tools/make-board/cp437_text.h"

#include <cstdint>

#include "door/platform/posix/cp437.h"

namespace make_board {
namespace {

// The next character of `text` from `at`, which it moves past it; nothing
// for a byte sequence that is not UTF-8 (overlong forms included).
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& at) {
  // `at` must be inside the text. For C3 BC the lead byte leaves 3, and the loop makes (3 << 6) |
  // 3Ch = FCh, 'ü'.
  const auto lead = static_cast<std::uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  std::size_t more = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    c = lead & 0x1Fu;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    c = lead & 0x0Fu;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    c = lead & 0x07u;
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  for (; more > 0; --more) {
    if (at >= text.size()) return std::nullopt;
    const auto next = static_cast<std::uint8_t>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3Fu);
  }
  // `least` catches overlong forms: C0 AF decodes to 2Fh, below 80h.
  if (c < least || c > 0x10FFFF) return std::nullopt;
  return c;
}

std::optional<char> Cp437Byte(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  // The counter is wider than a byte, or it would wrap after FFh and never end.
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    if (dovian::platform::posix::Cp437ToUnicode(static_cast<std::uint8_t>(byte)) == c) {
      return static_cast<char>(byte);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  // Enough room, since each character takes at least one byte in UTF-8.
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::optional<char32_t> c = NextCharacter(utf8, at);
    if (!c) return std::nullopt;
    const std::optional<char> byte = Cp437Byte(*c);
    if (!byte) return std::nullopt;
    out.push_back(*byte);
  }
  return out;
}

}  // namespace make_board
