// Texts from outside the list (file names, descriptions, titles) as the
// door can show them: code page 437 bytes with no control character, since
// the door ends a line at CR and the whole list at Ctrl-Z, and sends every
// other byte to the caller's terminal as it stands.
#pragma once

#include <string>
#include <string_view>

namespace make_list {

// How the bytes of a text are to be read.
enum class TextEncoding {
  kUtf8,   // converted to code page 437
  kCp437,  // taken as they are
};

// UTF-8 when `bytes` is valid UTF-8, code page 437 otherwise: a file that
// is not valid UTF-8 was almost surely written on DOS.
TextEncoding EncodingOf(std::string_view bytes);

// A text as the list holds it, and whether it is the original exactly.
struct ListText {
  std::string text{};
  // False when a "?" or a space had to stand in for something.
  bool exact = true;
};

// `bytes` as list text: read in `encoding`, every character code page 437
// has no form for becomes "?", a tab becomes a space and every other
// control character (00h-1Fh, 7Fh) becomes "?".
ListText ToListText(std::string_view bytes, TextEncoding encoding);

}  // namespace make_list
