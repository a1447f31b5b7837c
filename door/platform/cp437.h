// The board's texts are code page 437; a UTF-8 terminal shows them only
// when the upper half is turned into the characters it stands for. One
// table for every place that does so: the sysop's screen, the caller's line
// of a caller whose terminal is UTF-8, and the tools that write the board's
// files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dovian::platform {

// The Unicode character that code page 437 shows for `byte` (128 to 255).
// Bytes below 128 are ASCII and answered as themselves.
char32_t Cp437ToUnicode(std::uint8_t byte);

// One code page 437 byte as a UTF-8 terminal must receive it: bytes below
// 128 (control codes, escape sequences, ASCII) unchanged, the upper half as
// the UTF-8 encoding of its character, two or three bytes. Never an FFh
// byte.
struct Utf8Character {
  std::array<std::uint8_t, 3> bytes{};  // the first `size` of them
  std::size_t size = 0;

  std::span<const std::uint8_t> View() const& { return {bytes.data(), size}; }
  // A view of a temporary would outlive its bytes.
  std::span<const std::uint8_t> View() const&& = delete;
};
Utf8Character Cp437AsUtf8(std::uint8_t byte);

// What one byte the FOSSIL driver transmits puts on the caller's line: the
// byte itself, or, for a caller whose terminal is UTF-8, its UTF-8 form.
// The real lines and the simulated one both send this.
Utf8Character LineBytes(std::uint8_t byte, bool utf8);

// The most bytes LineBytes makes of one byte.
inline constexpr std::size_t kLineBytesMax = 3;

// Appends `byte` in its UTF-8 form (Cp437AsUtf8) to `out`.
void AppendCp437AsUtf8(std::uint8_t byte, std::string& out);
void AppendCp437AsUtf8(std::uint8_t byte, std::vector<std::uint8_t>& out);

}  // namespace dovian::platform
