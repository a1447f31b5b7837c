#include "tools/listkit/cp437_text.h"

#include <array>
#include <cstdint>

#include "door/platform/cp437.h"

namespace listkit {
namespace {

// The next character of `text` from `at`, which it moves past it; nothing
// for a byte sequence that is not UTF-8 (overlong forms and surrogates
// included), and then `at` has moved past the first byte only.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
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
    const std::uint8_t next = at < text.size() ? static_cast<std::uint8_t>(text[at]) : 0;
    if ((next & 0xC0) != 0x80) {
      at = start + 1;
      return std::nullopt;
    }
    ++at;
    c = (c << 6) | (next & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    at = start + 1;
    return std::nullopt;
  }
  return c;
}

// The upper half of the code page, by the character each byte shows,
// built once: the lookup runs for every non-ASCII character of a list.
struct UpperHalf {
  std::array<char32_t, 128> characters{};
  UpperHalf() {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      characters[byte - 0x80] = dovian::platform::Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    }
  }
};

std::optional<char> Cp437Byte(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  static const UpperHalf upper;
  for (std::size_t i = 0; i < upper.characters.size(); ++i) {
    if (upper.characters[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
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

bool IsUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (static_cast<std::uint8_t>(text[at]) < 0x80) {
      ++at;
    } else if (!NextCharacter(text, at)) {
      return false;
    }
  }
  return true;
}

std::string Utf8ToCp437Lossy(std::string_view utf8, bool* exact) {
  std::string out;
  out.reserve(utf8.size());
  bool allExact = true;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const char plain = utf8[at];
    if (static_cast<std::uint8_t>(plain) < 0x80) {
      out.push_back(plain);
      ++at;
      continue;
    }
    const std::optional<char32_t> c = NextCharacter(utf8, at);
    const std::optional<char> byte = c ? Cp437Byte(*c) : std::nullopt;
    allExact = allExact && byte.has_value();
    out.push_back(byte.value_or('?'));
  }
  if (exact != nullptr) *exact = allExact;
  return out;
}

}  // namespace listkit
