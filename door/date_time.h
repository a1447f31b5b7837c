// The library's calendar: the local clock, seconds since 1970 and back, and
// the two date texts of the system ('dd Mon yy hh:mm:ss' and the log's
// 'DD Mon hh:mm:ss').
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/platform/timer.h"
#include "door/year_rule.h"

namespace dovian {

struct DateTime {
  std::uint16_t year = 0;  // full year: 1991, not 91
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t min = 0;
  std::uint16_t sec = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Seconds since 1 January 1970 00:00:00 of the local clock; every year
// divisible by 4 is a leap year.
using EpochSeconds = std::int32_t;

// The date and time of the system clock.
DateTime GetNow(platform::Timer& timer);

// The library's calendar: the conversions between DateTime and EpochSeconds
// and the date texts, each under the one year rule of the run. The rule is
// set once, from the command line, before any date is read; the boards'
// rule is its start value.
class Calendar {
 public:
  // How every two-digit year of this run is read and written.
  void SetYearRule(YearRule years) { years_ = years; }
  YearRule Years() const { return years_; }

  // The sum wraps at 32 bits, so a date up to 2105 keeps its bits: read
  // back unsigned (below) they are the same date again.
  EpochSeconds DateTimeToSeconds(DateTime dt);
  // Under the boards' rule the value is signed, up to 19 January 2038;
  // under the century window its bits are read unsigned, so the seconds
  // run on to 2106 and a value below 0 is a date after 2038.
  DateTime SecondsToDateTime(EpochSeconds seconds);

  // 'dd Mon yy hh:mm:ss' (18 characters for 1900-1999; a year from 2000 on
  // takes three digits and the text 19), at most 22 characters. Under the
  // century window the year is always written with two digits, Year mod
  // 100, and the text always has 18 characters.
  std::string FormatDateTime(DateTime dt) const;
  // 'DD Mon hh:mm:ss': the date text without its year, a leading zero on
  // the day; always 15 characters under the century window.
  std::string LogTimestamp(DateTime dt) const;
  // Reads a date text as FormatDateTime writes it (also with one more
  // character before the hour); only its first 20 characters count.
  DateTime ParseDateText(std::string_view text) const;

 private:
  // The date of `s` seconds from 1970, for any 32-bit count.
  DateTime Walk(std::uint32_t s);

  YearRule years_ = YearRule::kNineteenHundreds;
  // The two conversions share this table; each sets its February entry for
  // the year it works in.
  std::array<std::uint8_t, 12> monthDays_{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
};

}  // namespace dovian
