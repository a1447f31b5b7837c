// The board's texts are code page 437; a UTF-8 terminal shows them only
// when the upper half is turned into the characters it stands for.
#pragma once

#include <cstdint>
#include <string>

namespace dovian::platform::posix {

// The Unicode character that code page 437 shows for `byte` (128 to 255).
// Bytes below 128 are ASCII and answered as themselves.
char32_t Cp437ToUnicode(std::uint8_t byte);

// Appends `byte` as a UTF-8 terminal must receive it: bytes below 128
// (control codes, escape sequences, ASCII) unchanged, the upper half as the
// UTF-8 encoding of its code page 437 character.
void AppendCp437AsUtf8(std::uint8_t byte, std::string& out);

}  // namespace dovian::platform::posix
