// Board texts are code page 437 bytes, but a sysop writes descriptions and
// titles in an editor of today, in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace listkit {

// `utf8` as code page 437 bytes: ASCII unchanged, every other character as
// the byte that code page 437 shows it with. Nothing when `utf8` is not
// valid UTF-8 or holds a character code page 437 cannot show.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

// Whether `text` is valid UTF-8 throughout (overlong forms and surrogates
// are not).
bool IsUtf8(std::string_view text);

// `utf8` as code page 437 bytes, with "?" for each character code page 437
// cannot show and for each byte that is not part of valid UTF-8. `exact`,
// when given, tells whether no "?" had to stand in.
std::string Utf8ToCp437Lossy(std::string_view utf8, bool* exact = nullptr);

}  // namespace listkit
