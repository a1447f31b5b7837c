/*
 * Checks the conversion of a time in seconds and nanoseconds to a 16-bit tick count. The pairs on
 * either side of 54.9254 ms, the length of one tick, show that fractions are cut off, not rounded.
 */
#include "door/platform/posix/system/timer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace dovian::platform::posix {
namespace {

struct TickCase {
  std::uint64_t seconds;
  std::uint64_t nanos;
  std::uint16_t ticks;
};

class TickCount : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickCount, CountsEighteenPointTwoASecond) {
  EXPECT_EQ(TicksAt(GetParam().seconds, GetParam().nanos), GetParam().ticks);
}

// One hour is 65543 whole ticks, and 65543 - 65536 leaves 7. In the last case the time is 10^19
// ns, so multiplying the nanoseconds by the tick rate would overflow 64 bits.
INSTANTIATE_TEST_SUITE_P(Values, TickCount,
                         ::testing::Values(TickCase{0, 0, 0}, TickCase{0, 54'925'000, 0},
                                           TickCase{0, 54'926'000, 1}, TickCase{1, 0, 18},
                                           TickCase{10, 0, 182},
                                           // the count wraps at 65536 ticks (one hour)
                                           TickCase{3600, 0, 7},
                                           // a machine up for years: no overflow
                                           TickCase{10'000'000'000ULL, 0, 0xAC87}),
                         [](const auto& c) {
                           // Test names may hold only letters, digits and underscores, so the
                           // units also serve as separators: 10s0ns.
                           return std::to_string(c.param.seconds) + "s" +
                                  std::to_string(c.param.nanos) + "ns";
                         });

}  // namespace
}  // namespace dovian::platform::posix
