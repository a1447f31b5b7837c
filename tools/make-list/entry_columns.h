// What make-list writes in an entry line's columns: the name (1-12), the
// size (13-21) and the date (22-29), chosen so that the door reads every
// entry as an entry, with its date, and never takes any other line for one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace make_list {

// A file's name as the list shows it.
struct NameColumn {
  // At most 12 characters of list text; never begins with a space or "-"
  // (the door would pass the line over as a continuation or a separator).
  std::string column{};
  // Empty when the column is the name exactly; otherwise the whole name as
  // list text in double quotes, which the description then begins with, so
  // that the caller still learns the file's real name.
  std::string fullName{};
};

// The name column of `name` (the bytes the directory holds). The column
// is the name exactly when the name is valid UTF-8 (or code page 437) with
// a code page 437 form for every character and no control character, fits
// the 12 columns, does not begin with a space or "-" and does not end with
// a space (the padding would hide it). Otherwise: "?" stands for what has
// no form, a first space or "-" becomes "_", a name longer than 12 is cut
// to 11 characters and "~", and `fullName` is set.
NameColumn NameColumnOf(std::string_view name);

// The size column, nine characters, the ninth always blank so that size
// and date stand apart on the caller's screen: up to 99999999 the bytes,
// right-aligned in eight columns; beyond, the size in units of 1024 rounded
// up, with the unit's letter (K, M, G, T, P, E) after at most seven digits.
std::string SizeColumnOf(std::uint64_t size);

// A date of the local calendar.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The first and last days the two-digit year of a list can mean without
// doubt: DOS dates begin in 1980, and the door's /Y reads 00-79 as 2000 to
// 2079.
inline constexpr CalendarDate kFirstListDate{1980, 1, 1};
inline constexpr CalendarDate kLastListDate{2079, 12, 31};

// 'mm-dd-yy' of `date`, moved into kFirstListDate..kLastListDate first.
std::string DateColumnOf(CalendarDate date);

}  // namespace make_list
