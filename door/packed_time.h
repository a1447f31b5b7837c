// The 32-bit DOS date-and-time layout, and how two such values compare.
#pragma once

#include <cstdint>

#include "door/date_time.h"
#include "door/year_rule.h"

namespace dovian {

// High word (year - 1980) * 512 + month * 32 + day, low word hour * 2048 +
// min * 32 + sec / 2, each a 16-bit sum with no masking of the fields.
// Compared as signed 32-bit values, so 1916-1979 sort before 1980.
using PackedTime = std::int32_t;

// Each half is summed in unsigned arithmetic and kept to its low 16 bits, so a
// year before 1980 or a field beyond its width wraps within its own half
// instead of carrying into the other one; the boards' file dates were packed
// the same way, and the lister's comparisons depend on it. Inline, because
// the scan packs the date of every entry of a list of millions: called out
// of line, the date goes through memory and is read back whole at once, a
// stall on every entry.
inline PackedTime PackTime(DateTime dt) {
  const auto high = static_cast<std::uint16_t>((std::uint32_t{dt.year} - 1980u) * 512u +
                                               std::uint32_t{dt.month} * 32u + dt.day);
  const auto low = static_cast<std::uint16_t>(std::uint32_t{dt.hour} * 2048u +
                                              std::uint32_t{dt.min} * 32u + dt.sec / 2u);
  return static_cast<PackedTime>((std::uint32_t{high} << 16) | low);
}

// Whether `date` is at or after `threshold`. The boards' rule compares the
// values signed; the century window compares them as unsigned 32-bit
// numbers, so its whole span, 1980 to 2079, sorts in calendar order (signed,
// 2044 and later would sort before 1980).
inline bool PackedAtOrAfter(PackedTime date, PackedTime threshold, YearRule years) {
  if (years == YearRule::kCenturyWindow) {
    return static_cast<std::uint32_t>(date) >= static_cast<std::uint32_t>(threshold);
  }
  return date >= threshold;
}

}  // namespace dovian
