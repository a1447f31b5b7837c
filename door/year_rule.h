// How the door reads a two-digit year: the boards' own rule (1900 + yy), or,
// with the /Y option, a window that keeps the dates of this century apart
// from those of the last one.
#pragma once

#include <cstdint>

namespace dovian {

enum class YearRule : std::uint8_t {
  kNineteenHundreds,  // 1900 + yy: what the boards of 1991 and their files mean
  kCenturyWindow,     // 2000 + yy below 80, 1900 + yy from 80 on: 1980 to 2079
};

// The first two-digit year the window reads as 19yy. The window starts with
// the DOS clock, where the door's wrong-year rule starts too.
inline constexpr std::int32_t kCenturyWindowPivot = 80;

// The full year that the two-digit year `yy` stands for under `rule`.
// Under the window only 0 to 99 is a two-digit year; any other value (a
// signed or damaged piece of a date, '-9') keeps the boards' rule, 1900 + yy,
// so that it stays outside the window and the wrong-year rule still sees it
// for what it is. The 16-bit result wraps like the boards' 16-bit field.
// Inline: the scan reads the year of every entry of a list of millions.
inline std::uint16_t FullYear(std::int32_t yy, YearRule rule) {
  if (rule == YearRule::kCenturyWindow && yy >= 0 && yy < kCenturyWindowPivot) {
    return static_cast<std::uint16_t>(2000 + yy);
  }
  return static_cast<std::uint16_t>(1900 + yy);
}

}  // namespace dovian
