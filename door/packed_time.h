// The 32-bit DOS date-and-time layout, compared as a signed number.
#pragma once

#include <cstdint>

#include "door/date_time.h"

namespace dovian {

// High word (year - 1980) * 512 + month * 32 + day, low word hour * 2048 +
// min * 32 + sec / 2, each a 16-bit sum with no masking of the fields.
// Compared as signed 32-bit values, so 1916-1979 sort before 1980.
using PackedTime = std::int32_t;

PackedTime PackTime(DateTime dt);

}  // namespace dovian
