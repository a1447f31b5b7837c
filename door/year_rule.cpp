/*
 * Widens a short year under either rule: 79 gives 2079 windowed, otherwise 1979.
 */
#include "door/year_rule.h"

namespace dovian {

std::uint16_t FullYear(std::int32_t yy, YearRule rule) {
  if (rule == YearRule::kCenturyWindow && yy >= 0 && yy < kCenturyWindowPivot) {
    return static_cast<std::uint16_t>(2000 + yy);
  }
  return static_cast<std::uint16_t>(1900 + yy);
}

}  // namespace dovian
