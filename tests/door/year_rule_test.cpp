/*
 * Checks FullYear under both year rules from one table, each row giving the expected year for
 * either rule.
 */
#include "door/year_rule.h"

#include <gtest/gtest.h>

namespace dovian {
namespace {

TEST(FullYearTest, ReadsTwoDigitYearsUnderEitherRule) {
  const struct {
    std::int32_t yy;
    std::uint16_t boards;
    std::uint16_t window;
  } cases[] = {
      {0, 1900, 2000},
      {9, 1909, 2009},
      {26, 1926, 2026},
      {50, 1950, 2050},
      {79, 1979, 2079},
      {80, 1980, 1980},
      {91, 1991, 1991},
      {99, 1999, 1999},
      // No two-digit year: the boards' rule, wrapped like the 16-bit field.
      {-1, 1899, 1899},
      {-9, 1891, 1891},
      {100, 2000, 2000},
      {65527, 1891, 1891},
  };
  // The window turns at 80: 79 gives 2079, 80 gives 1980. For 65527, 1900 + 65527 = 67427, less
  // 65536 is 1891, as for -9.
  for (const auto& c : cases) {
    EXPECT_EQ(FullYear(c.yy, YearRule::kNineteenHundreds), c.boards) << c.yy;
    EXPECT_EQ(FullYear(c.yy, YearRule::kCenturyWindow), c.window) << c.yy;
  }
}

}  // namespace
}  // namespace dovian
