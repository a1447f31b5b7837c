/*
 * The tests check the conversion of code page 437 bytes to Unicode and UTF-8. Chosen bytes are
 * compared with their exact text, and then the whole upper half is walked to check properties that
 * every one of its characters must have.
 */
#include "door/platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/case_name.h"

namespace dovian::platform {
namespace {

struct GlyphCase {
  std::uint8_t byte;
  const char* utf8;
};

class Cp437Glyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyph, ShowsAsUtf8) {
  std::string out;
  AppendCp437AsUtf8(GetParam().byte, out);
  EXPECT_EQ(out, GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Spots, Cp437Glyph,
    ::testing::Values(GlyphCase{'A', "A"}, GlyphCase{0x1B, "\x1b"}, GlyphCase{0x0D, "\r"},
                      GlyphCase{0x7F, "\x7f"}, GlyphCase{0x80, "Ç"}, GlyphCase{0x9E, "₧"},
                      GlyphCase{0xB0, "░"}, GlyphCase{0xB3, "│"}, GlyphCase{0xC4, "─"},
                      GlyphCase{0xC9, "╔"}, GlyphCase{0xCD, "═"}, GlyphCase{0xBB, "╗"},
                      GlyphCase{0xDB, "█"}, GlyphCase{0xE1, "ß"}, GlyphCase{0xE6, "µ"},
                      GlyphCase{0xF9, "∙"}, GlyphCase{0xFA, "·"}, GlyphCase{0xFE, "■"},
                      GlyphCase{0xFF, "\u00A0"}),
    [](const auto& c) {
      // The test name must be unique and made of plain letters and digits, so it comes from the
      // byte, as in Byte9E, and not from the glyph.
      char name[8];
      std::snprintf(name, sizeof name, "Byte%02X", c.param.byte);
      return std::string(name);
    });

TEST(Cp437Table, EveryUpperByteIsOneNonAsciiCharacter) {
  // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and the loop would never
  // end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t c = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_GE(c, 0xA0U) << b;
    // Staying below 0x10000 keeps each character within three UTF-8 bytes.
    EXPECT_LT(c, 0x10000U) << b;
  }
}

// A telnet line doubles every FFh byte it sends; the UTF-8 form of the code
// page must never hold one, nor a byte below 80h in a character above it.
TEST(Cp437Table, EveryUpperByteBecomesUtf8WithoutAnFfOrAsciiByte) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const Utf8Character utf8 = Cp437AsUtf8(static_cast<std::uint8_t>(b));
    ASSERT_GE(utf8.size, 2U) << b;
    for (const std::uint8_t byte : utf8.View()) {
      EXPECT_NE(byte, 0xFF) << b;
      EXPECT_GE(byte, 0x80) << b;
    }
  }
}

}  // namespace
}  // namespace dovian::platform
