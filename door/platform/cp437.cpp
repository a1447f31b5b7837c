/*
 * Turns board bytes into what a terminal receives, through one table lookup followed by UTF-8
 * encoding. Cp437AsUtf8 does both steps, and LineBytes and the two append functions build on it,
 * so screen, line and file output agree on each character. Nothing is kept between calls, so bytes
 * can be converted singly and in any order.
 */
#include "door/platform/cp437.h"

#include <array>

namespace dovian::platform {
namespace {

// Code page 437, bytes 80h to FFh, sixteen to a row.
constexpr std::array<char16_t, 128> kUpperHalf = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç',      u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä',
    u'Å', u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û',      u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥',
    u'₧', u'ƒ', u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ',      u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼',
    u'¡', u'«', u'»', u'░', u'▒', u'▓', u'│', u'┤',      u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗',
    u'╝', u'╜', u'╛', u'┐', u'└', u'┴', u'┬', u'├',      u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩',
    u'╦', u'╠', u'═', u'╬', u'╧', u'╨', u'╤', u'╥',      u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘',
    u'┌', u'█', u'▄', u'▌', u'▐', u'▀', u'α', u'ß',      u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ',
    u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩', u'≡',      u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈',
    u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',
};

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 0x80) return byte;
  // The test above keeps the index within 0 to 127: 82h gives entry 2, é.
  return kUpperHalf[static_cast<std::size_t>(byte - 0x80)];
}

Utf8Character Cp437AsUtf8(std::uint8_t byte) {
  const char32_t c = Cp437ToUnicode(byte);
  Utf8Character utf8;
  // Every character of the table lies below 10000h: one to three bytes.
  if (c < 0x80) {
    utf8.bytes = {static_cast<std::uint8_t>(c)};
    utf8.size = 1;
  } else if (c < 0x800) {
    // Two bytes carry 5 and 6 bits: é, U+00E9, becomes C3h A9h.
    utf8.bytes = {static_cast<std::uint8_t>(0xC0 | (c >> 6)),
                  static_cast<std::uint8_t>(0x80 | (c & 0x3F))};
    utf8.size = 2;
  } else {
    // Three bytes carry 4, 6 and 6 bits: C4h is U+2500, sent as E2h 94h 80h.
    utf8.bytes = {static_cast<std::uint8_t>(0xE0 | (c >> 12)),
                  static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)),
                  static_cast<std::uint8_t>(0x80 | (c & 0x3F))};
    utf8.size = 3;
  }
  return utf8;
}

Utf8Character LineBytes(std::uint8_t byte, bool utf8) {
  if (utf8) return Cp437AsUtf8(byte);
  // Unconverted, so an upper-half byte, FFh included, goes out as it is.
  return Utf8Character{{byte}, 1};
}

void AppendCp437AsUtf8(std::uint8_t byte, std::string& out) {
  const Utf8Character utf8 = Cp437AsUtf8(byte);
  // The explicit length lets a zero byte be appended too, and keeps the unused tail of the array
  // out.
  out.append(reinterpret_cast<const char*>(utf8.bytes.data()), utf8.size);
}

void AppendCp437AsUtf8(std::uint8_t byte, std::vector<std::uint8_t>& out) {
  const Utf8Character utf8 = Cp437AsUtf8(byte);
  out.insert(out.end(), utf8.bytes.begin(),
             utf8.bytes.begin() + static_cast<std::ptrdiff_t>(utf8.size));
}

}  // namespace dovian::platform
