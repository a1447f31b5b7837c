/*
 * Formats a file's name, size and date as the column texts of an entry line, each from its
 * argument alone. A value that does not fit is made to: the name is altered and handed back whole
 * beside the column, the size climbs to larger units, and the date is clamped to the range of the
 * list.
 */
#include "tools/make-list/entry_columns.h"

#include <tuple>

#include "lister/file_list_layout.h"
#include "tools/listkit/file_list.h"
#include "tools/make-list/list_text.h"

namespace make_list {
namespace {

// Digits of a size in units: with the unit's letter, the eight columns
// the size column right-aligns in.
constexpr std::size_t kUnitDigits = 7;
constexpr std::uint64_t kLargestPlain = 99999999;
constexpr std::string_view kUnits = "KMGTPE";

bool Before(const CalendarDate& a, const CalendarDate& b) {
  return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

}  // namespace

NameColumn NameColumnOf(std::string_view name) {
  ListText text = ToListText(name, EncodingOf(name));
  NameColumn out;
  out.column = text.text;
  const bool fits = out.column.size() <= tembrel::kNameWidth;
  const bool badFirst =
      !out.column.empty() && (out.column.front() == ' ' || out.column.front() == '-');
  const bool badLast = !out.column.empty() && out.column.back() == ' ';
  // A last space alone changes nothing in the column; it only sets fullName, whose quotes make the
  // space visible.
  if (text.exact && fits && !badFirst && !badLast) return out;

  if (badFirst) out.column.front() = '_';
  if (!fits) {
    out.column.resize(tembrel::kNameWidth - 1);
    out.column += '~';
  }
  out.fullName = "\"" + text.text + "\"";
  return out;
}

std::string SizeColumnOf(std::uint64_t size) {
  if (size <= kLargestPlain) return listkit::SizeColumn(std::to_string(size));
  std::uint64_t value = size;
  for (const char unit : kUnits) {
    // Rounds up without adding 1023 first, which could overflow near 2^64. 100000000 bytes give
    // 97656 and a remainder, hence 97657K.
    value = value / 1024 + (value % 1024 != 0 ? 1 : 0);
    std::string digits = std::to_string(value);
    if (digits.size() <= kUnitDigits) return listkit::SizeColumn(digits + unit);
  }
  // 2^64 - 1 bytes is 16 E: the loop always answers before it ends.
  return listkit::SizeColumn(std::to_string(value) + 'E');
}

std::string DateColumnOf(CalendarDate date) {
  // Year 0, which LocalDate answers when the conversion fails, comes out here as 01-01-80.
  if (Before(date, kFirstListDate)) date = kFirstListDate;
  if (Before(kLastListDate, date)) date = kLastListDate;
  return listkit::MonthFirstDate(date.year, date.month, date.day);
}

}  // namespace make_list
