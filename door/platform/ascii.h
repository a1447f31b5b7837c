// ASCII text, one rule for the whole door: its digits, the case of the
// letters a-z and A-Z, which DOS ignores in file names and the door in its options, keys
// and the names of the board's files, and the blanks (space and tab) that
// stand around a value. Only ASCII's letters change case; code page 437's
// own (80h-A5h) and every other byte stay as they are. Here, beside the
// machine interfaces, so that the machines' DOS file names follow the same
// rule as the library, the program and the tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dovian::platform {

// A digit 0-9.
constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// A letter of ASCII, either case.
constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// `c` in upper case when it is a letter a-z; any other byte as it is.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr std::uint8_t UpperAscii(std::uint8_t c) {
  return static_cast<std::uint8_t>(UpperAscii(static_cast<char>(c)));
}
// `text` with each letter a-z in upper case.
inline std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

// `c` in lower case when it is a letter A-Z; any other byte as it is.
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// `text` with each letter A-Z in lower case.
inline std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// Whether `a` and `b` are the same text but for the case of ASCII letters.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// A space or a tab.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// `text` without the blanks at its start and its end.
constexpr std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace dovian::platform
