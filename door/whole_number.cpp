#include "door/whole_number.h"

#include <cstddef>

namespace dovian {
namespace {

constexpr std::uint64_t kLargestValue = 0x7FFFFFFF;

// The value of one digit in the given base, or -1 when the character is none.
// Hexadecimal digits are taken in either case, as boards write both.
int DigitValue(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// A sign or a "$" with no digits after it fails like an empty text. The
// limit applies to the digits before the sign is applied, so "-2147483648"
// fails too: every value that reads is one whose negation also fits.
bool ReadWholeNumber(std::string_view text, std::int32_t& value) {
  value = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;

  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) return false;
    magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    if (magnitude > kLargestValue) return false;
  }
  const auto number = static_cast<std::int32_t>(magnitude);
  value = negative ? -number : number;
  return true;
}

}  // namespace dovian
