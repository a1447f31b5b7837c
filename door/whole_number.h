// The runtime's reading of a whole number from text.
#pragma once

#include <cstdint>
#include <string_view>

namespace dovian {

// Skips leading spaces, allows one "+" or "-" and after it a "$" that makes
// the digits hexadecimal, and requires digits to the end of the text. On
// success stores the value and answers true; otherwise (an empty text, any
// other character, a value of 2^31 or more) stores 0 and answers false.
bool ReadWholeNumber(std::string_view text, std::int32_t& value);

}  // namespace dovian
