// An entry line of the file list: which lines are entries, the date an
// entry carries, and whether it is new. Defined here, inline, because the
// scan asks it of every line of a list of millions: called out of line,
// each line costs the scan a call and its date a trip through memory, some
// twentieth of the scan's speed.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/date_time.h"
#include "door/packed_time.h"
#include "door/platform/ascii.h"
#include "door/year_rule.h"
#include "lister/file_list_layout.h"

namespace tembrel {

namespace entry_detail {

// Answered for a date field that does not read cleanly; every field that
// does is 0 to 65535.
inline constexpr std::int32_t kBadField = -1;

// A piece that is not two digits, read through the general conversion and
// kept to its low 16 bits as the 16-bit field it goes into keeps it. Out of
// line: the scan's hot path has no room for it.
[[gnu::noinline]] std::int32_t UnusualDateField(std::string_view piece);

// A two-character piece of the date read as a number. Two digits, as nearly
// every date of a list has them, read the same as through the general
// conversion, only without its cost on every line of a list of millions.
// (A plain number, not an optional: the compiler builds an optional in
// memory and reads it back at once, a stall on every entry.)
[[gnu::always_inline]] inline std::int32_t DateField(const char* piece) {
  using dovian::platform::IsAsciiDigit;
  if (IsAsciiDigit(piece[0]) && IsAsciiDigit(piece[1]))
    return (piece[0] - '0') * 10 + (piece[1] - '0');
  return UnusualDateField(std::string_view(piece, 2));
}

}  // namespace entry_detail

// A line that may be a file entry: 30 characters or more, and not a
// continuation (leading space) or a separator (leading "-").
[[gnu::always_inline]] inline bool IsEntryLine(std::string_view line) {
  return line.size() >= kEntryMinLength && line.front() != ' ' && line.front() != '-';
}

// The date of an entry line, columns 22-29: 'mm-dd-yy' or 'dd/mm/yy', at
// midnight, its year read under `years`. False when the line holds no date
// of either form (under the century window also when its year is no
// number from 0 to 99).
//
// The date goes from the line to PackTime in registers: a date put
// together field by field in memory and read back whole at once is a stall
// on every entry. The line's length is checked once; the fields are then
// read where they stand, and the two date forms differ only in which field
// is the month, a choice made without a jump (lists mix both forms).
[[gnu::always_inline]] inline bool EntryDate(std::string_view line, dovian::DateTime& date,
                                             dovian::YearRule years) {
  using entry_detail::DateField;
  using entry_detail::kBadField;
  if (line.size() < kDateStart + kDateWidth) return false;
  const char* text = line.data() + kDateStart;
  const char separator = text[2];
  if (separator != '-' && separator != '/') return false;
  const std::int32_t first = DateField(text);
  const std::int32_t second = DateField(text + 3);
  const std::int32_t year = DateField(text + 6);
  if (first == kBadField || second == kBadField || year == kBadField) return false;
  // Under the century window a year piece that is no two-digit year ('-9',
  // which the field keeps as 65527) makes no date: packed, it would land
  // inside the window and pass for a date of this century.
  if (years == dovian::YearRule::kCenturyWindow && year > 99) return false;
  // The 16-bit sum of the boards' rule wraps like the field.
  const std::uint16_t fullYear = dovian::FullYear(year, years);
  const bool monthFirst = separator == '-';
  const auto month = static_cast<std::uint16_t>(monthFirst ? first : second);
  const auto day = static_cast<std::uint16_t>(monthFirst ? second : first);
  date = dovian::DateTime{fullYear, month, day, 0, 0, 0};
  return true;
}

// An entry line whose date is at or after `threshold`, compared as `years`
// compares packed dates.
[[gnu::always_inline]] inline bool IsNewEntry(std::string_view line, dovian::PackedTime threshold,
                                              dovian::YearRule years) {
  dovian::DateTime date;
  // A date outside the calendar ('13-40-91') is packed as it stands and
  // compared like any other: the list is the board's own, and the scan
  // neither corrects nor drops what the generator wrote.
  return IsEntryLine(line) && EntryDate(line, date, years) &&
         dovian::PackedAtOrAfter(dovian::PackTime(date), threshold, years);
}

}  // namespace tembrel
