#include "door/delay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "tests/sim/sim_clock.h"
#include "tests/sim/sim_timer.h"

namespace dovian {
namespace {

using namespace std::chrono_literals;

// A machine so fast that the count overflows: Delay keeps its millisecond
// by sleeping, so each Delay moves virtual time by exactly what it asked.
TEST(DelayTest, OnAFastMachineEveryDelaySleepsItsMilliseconds) {
  sim::SimClock clock;
  sim::SimTimer timer(clock);
  DelayTimer delay(timer);
  delay.CalibrateDelay();
  ASSERT_TRUE(delay.Sleeps());
  for (const std::uint16_t ms : std::initializer_list<std::uint16_t>{1, 10, 1000, 65535}) {
    SCOPED_TRACE(ms);
    const auto before = clock.Elapsed();
    const std::uint64_t sleeps = timer.SleepCalls();
    delay.Delay(ms);
    EXPECT_EQ(clock.Elapsed() - before, std::chrono::milliseconds(ms));
    EXPECT_EQ(timer.SleepCalls(), sleeps + 1);
  }
}

TEST(DelayTest, ZeroReturnsAtOnceInEitherMode) {
  for (const auto cost : {sim::Nanos{500}, sim::Nanos{1ms}}) {
    sim::SimClock clock;
    sim::SimTimer timer(clock);
    timer.SetTickReadCost(cost);
    DelayTimer delay(timer);
    delay.CalibrateDelay();
    SCOPED_TRACE(delay.Sleeps() ? "sleeping" : "busy");
    const auto before = clock.Elapsed();
    const std::uint64_t reads = timer.TickReads();
    delay.Delay(0);
    EXPECT_EQ(clock.Elapsed(), before);
    EXPECT_EQ(timer.SleepCalls(), 0u);
    EXPECT_EQ(timer.TickReads(), reads);
  }
}

// Each pass of the calibration costs one tick read; the count is the
// number of passes that fit into one 54.9 ms tick, and never below 1.
TEST(DelayTest, CalibrationCountsThePassesOfOneTick) {
  struct Case {
    sim::Nanos tickReadCost;
    std::uint16_t fewest;
    std::uint16_t most;
  };
  const Case cases[] = {
      {100us, 548, 550}, {1ms, 54, 55}, {20ms, 2, 3}, {60ms, 1, 1},  // a read longer than a tick
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tickReadCost.count() << " ns a tick read");
    sim::SimClock clock;
    sim::SimTimer timer(clock);
    timer.SetTickReadCost(c.tickReadCost);
    DelayTimer delay(timer);
    delay.CalibrateDelay();
    EXPECT_FALSE(delay.Sleeps());
    EXPECT_GE(delay.DelayLoopCount(), c.fewest);
    EXPECT_LE(delay.DelayLoopCount(), c.most);
  }
}

TEST(DelayTest, OnASlowMachineCalibrationTakesOneToTwoTicksAndDelayOnlyBusyWaits) {
  sim::SimClock clock;
  sim::SimTimer timer(clock);
  timer.SetTickReadCost(1ms);
  DelayTimer delay(timer);
  delay.CalibrateDelay();
  ASSERT_FALSE(delay.Sleeps());
  EXPECT_GE(clock.Elapsed(), 54ms);
  EXPECT_LE(clock.Elapsed(), 111ms);

  // A busy wait reads no clock and gives no time away, so no virtual time
  // passes while it runs.
  const auto before = clock.Elapsed();
  const std::uint64_t reads = timer.TickReads();
  delay.Delay(1000);
  EXPECT_EQ(clock.Elapsed(), before);
  EXPECT_EQ(timer.TickReads(), reads);
  EXPECT_EQ(timer.SleepCalls(), 0u);
  EXPECT_EQ(timer.IdleCalls(), 0u);
}

}  // namespace
}  // namespace dovian
