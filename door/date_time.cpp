#include "door/date_time.h"

#include <algorithm>
#include <cstddef>

#include "door/whole_number.h"

namespace dovian {
namespace {

constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
static_assert(kMonthNames.size() == 36);

// A month outside 1 to 12 has no name; it is shown as three marks so that the
// fields after it stay in their columns and nothing is read past the names.
constexpr std::string_view kNoMonthName = "???";

constexpr std::size_t kMaxDateTextLength = 22;
constexpr std::size_t kMaxParsedLength = 20;

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int32_t kCommonYearSeconds = 365 * kSecondsPerDay;
constexpr std::int32_t kLeapYearSeconds = 366 * kSecondsPerDay;

bool IsLeapYear(std::uint32_t year) {
  return year % 4 == 0;
}

std::int32_t YearSeconds(std::uint32_t year) {
  return IsLeapYear(year) ? kLeapYearSeconds : kCommonYearSeconds;
}

void SetFebruary(std::array<std::uint8_t, 12>& monthDays, std::uint32_t year) {
  monthDays[1] = IsLeapYear(year) ? 29 : 28;
}

// Decimal, right-aligned in two places; more digits take more places.
std::string TwoPlaces(int value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), ' ');
  return digits;
}

// Decimal with a leading zero below 10.
std::string TwoDigits(int value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return digits;
}

std::string_view MonthName(std::uint16_t month) {
  if (month < 1 || month > 12) return kNoMonthName;
  return kMonthNames.substr(3 * (std::size_t{month} - 1), 3);
}

void CutToMax(std::string& text) {
  if (text.size() > kMaxDateTextLength) text.resize(kMaxDateTextLength);
}

// The two characters at 1-based `position` (fewer where the text ends), read
// as a whole number; a piece that does not read gives 0 and false. A 16-bit
// field keeps the low 16 bits of what was read.
bool ReadPiece(std::string_view text, std::size_t position, std::uint16_t& field) {
  const std::size_t start = std::min(position - 1, text.size());
  std::int32_t value = 0;
  const bool read = ReadWholeNumber(text.substr(start, 2), value);
  field = static_cast<std::uint16_t>(value);
  return read;
}

// p div 3 + 1, where p is the 1-based position of the piece in the month
// names and 0 when it is empty or absent: so anything unknown is January.
std::uint16_t MonthFromPiece(std::string_view piece) {
  std::size_t p = 0;
  if (!piece.empty()) {
    const std::size_t found = kMonthNames.find(piece);
    if (found != std::string_view::npos) p = found + 1;
  }
  return static_cast<std::uint16_t>(p / 3 + 1);
}

}  // namespace

std::string Calendar::FormatDateTime(DateTime dt) const {
  std::string text = TwoPlaces(dt.day);
  text += ' ';
  text += MonthName(dt.month);
  text += ' ';
  if (years_ == YearRule::kCenturyWindow) {
    // Two digits whatever the century, with a leading zero as boards write
    // a year ('05'), so the text keeps its 18 characters and reads back
    // through the same window. A year outside 1980-2079 (a damaged record
    // the wrong-year rule turns away) is written the same way.
    text += TwoDigits(dt.year % 100);
  } else {
    // A year before 1900 only comes from a signed year piece of a damaged
    // date text; it is shown with its sign rather than wrapped.
    text += TwoPlaces(int{dt.year} - 1900);
  }
  CutToMax(text);
  text += ' ';
  text += TwoPlaces(dt.hour);
  CutToMax(text);
  text += ':';
  text += TwoDigits(dt.min);
  text += ':';
  text += TwoDigits(dt.sec);
  CutToMax(text);
  return text;
}

std::string Calendar::LogTimestamp(DateTime dt) const {
  std::string text = FormatDateTime(dt);
  // Positions 8 to 10: the year and the space after it while the year has two
  // digits; from 2000 on the year's three digits, leaving both spaces.
  if (text.size() >= 8) text.erase(7, 3);
  if (!text.empty() && text[0] == ' ') text[0] = '0';
  return text;
}

DateTime Calendar::ParseDateText(std::string_view text) const {
  std::string working(text.substr(0, std::min(text.size(), kMaxParsedLength)));
  // One more character between the year and the hour ('05 Apr 91  09:03:07').
  if (working.size() > 18 && working[12] >= '0' && working[12] <= '9') working.erase(9, 1);

  // When the day does not read, nothing after it is read either and the
  // result stays at this preset (1980, all else 0); the user-file reader
  // stores whatever DateTimeToSeconds makes of it, which is 1979-12-31.
  DateTime dt;
  dt.year = 1980;
  const std::string_view t = working;
  if (!ReadPiece(t, 1, dt.day)) return dt;

  dt.month = MonthFromPiece(t.substr(std::min<std::size_t>(3, t.size()), 3));

  std::uint16_t yy = 0;
  const bool yearRead = ReadPiece(t, 8, yy);
  // A year piece that does not read gives 1900 under either rule: no year
  // is no year of this century, and the wrong-year rule still turns the
  // record away. A piece of two characters reads as -9 to 99, so the signed
  // value is exact.
  dt.year = yearRead ? FullYear(static_cast<std::int16_t>(yy), years_) : std::uint16_t{1900};
  if (!yearRead) return dt;

  if (!ReadPiece(t, 11, dt.hour)) return dt;
  if (!ReadPiece(t, 14, dt.min)) return dt;
  ReadPiece(t, 17, dt.sec);
  return dt;
}

DateTime GetNow(platform::Timer& timer) {
  const platform::LocalTime now = timer.Now();
  DateTime dt;
  dt.year = now.year;
  dt.month = now.month;
  dt.day = now.day;
  dt.hour = now.hour;
  dt.min = now.minute;
  dt.sec = now.second;
  return dt;
}

// The sums run in unsigned 32-bit arithmetic and wrap there, so a date beyond
// 2038 (or a field far out of range) gives the wrapped count instead of
// undefined behaviour. A day of 0 counts as the last day of the month before,
// as the arithmetic gives. A month above 12 counts the 12 months of the year
// and no more, so nothing is read past December.
EpochSeconds Calendar::DateTimeToSeconds(DateTime dt) {
  std::uint32_t s = 0;
  for (std::uint32_t y = 1970; y < dt.year; ++y) s += static_cast<std::uint32_t>(YearSeconds(y));

  SetFebruary(monthDays_, dt.year);
  const std::size_t months = dt.month == 0 ? 0 : std::min<std::size_t>(dt.month - 1u, 12);
  for (std::size_t m = 0; m < months; ++m) s += monthDays_[m] * std::uint32_t{kSecondsPerDay};

  s += (std::uint32_t{dt.day} - 1u) * std::uint32_t{kSecondsPerDay};
  s += std::uint32_t{dt.hour} * 3600u + std::uint32_t{dt.min} * 60u + dt.sec;
  return static_cast<EpochSeconds>(s);
}

// Under the boards' rule a negative value is no date at all (a damaged
// record, or a date past 2038 turned into seconds). The year loop leaves
// year 1969 and month 0 for it; that is kept as a fixed marker, with day 0
// and 00:00:00 instead of dividing a negative rest, so that it shows as
// ' 0 ??? 69  0:00:00' and packs before every date from 1969 on: the lister
// then shows those files as new rather than hiding them behind a made-up
// date. Under the century window the same bits are a date after 2038.
DateTime Calendar::SecondsToDateTime(EpochSeconds seconds) {
  if (seconds < 0 && years_ != YearRule::kCenturyWindow) {
    DateTime dt;
    dt.year = 1969;
    return dt;
  }
  return Walk(static_cast<std::uint32_t>(seconds));
}

// Whole years, then whole months, are taken off while the rest holds them:
// a value that ends exactly on the start of a year or month gives its first
// second. Unsigned, so the walk reaches 2106 without overflow.
DateTime Calendar::Walk(std::uint32_t s) {
  const auto monthSeconds = [this](std::uint32_t month) {
    return monthDays_[month - 1] * std::uint32_t{kSecondsPerDay};
  };
  std::uint32_t year = 1970;
  while (s >= static_cast<std::uint32_t>(YearSeconds(year))) {
    s -= static_cast<std::uint32_t>(YearSeconds(year));
    ++year;
  }

  SetFebruary(monthDays_, year);
  // The rest is less than the year's length, so the walk ends by December;
  // the bound only makes that visible.
  std::uint32_t month = 1;
  while (month < 12 && s >= monthSeconds(month)) {
    s -= monthSeconds(month);
    ++month;
  }

  constexpr std::uint32_t kDaySeconds = kSecondsPerDay;
  const std::uint32_t day = s / kDaySeconds;
  s -= day * kDaySeconds;
  const std::uint32_t hour = s / 3600;
  s -= hour * 3600;
  const std::uint32_t min = s / 60;

  DateTime dt;
  dt.year = static_cast<std::uint16_t>(year);
  dt.month = static_cast<std::uint16_t>(month);
  dt.day = static_cast<std::uint16_t>(day + 1);
  dt.hour = static_cast<std::uint16_t>(hour);
  dt.min = static_cast<std::uint16_t>(min);
  dt.sec = static_cast<std::uint16_t>(s - min * 60);
  return dt;
}

}  // namespace dovian
