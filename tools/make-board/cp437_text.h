// Board texts are code page 437 bytes, but a sysop writes the board's
// description in an editor of today, in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace make_board {

// `utf8` as code page 437 bytes: ASCII unchanged, every other character as
// the byte that code page 437 shows it with. Nothing when `utf8` is not
// valid UTF-8 or holds a character code page 437 cannot show.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

}  // namespace make_board
