// The delay on a machine where other programs share the processor. A
// program that loses the processor during the measured tick counts too few
// passes, and a busy Delay measured so would burn the processor and run far
// too short once it has it back, cutting every time-out short. There the
// delay sleeps, and since its count would never be used the calibration
// does not spin on the tick for it: the caller hears from the door at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "door/delay.h"
#include "door/platform/timer.h"

namespace dovian {
namespace {

// A timer whose tick moves on every few reads, as it seems to a program
// that was put aside for most of the tick it measures.
class InterruptedTimer final : public platform::Timer {
 public:
  explicit InterruptedTimer(bool shares) : shares_(shares) {}

  std::uint16_t TickCount() override { return static_cast<std::uint16_t>(++reads_ / 100); }
  void Idle() override {}
  void SleepMillis(std::uint32_t millis) override { sleeps.push_back(millis); }
  platform::LocalTime Now() override { return {}; }
  bool SharesProcessor() override { return shares_; }

  std::uint32_t reads() const { return reads_; }

  std::vector<std::uint32_t> sleeps;

 private:
  bool shares_;
  std::uint32_t reads_ = 0;
};

TEST(DelaySharedProcessorTest,
     ADoorOnABusyMachineSleepsThroughItsWaitsAndNeverSpinsOnTheTickAtStartUp) {
  InterruptedTimer timer(true);
  DelayTimer delay(timer);
  delay.CalibrateDelay();
  EXPECT_EQ(timer.reads(), 0u) << "the tick was polled for a count nobody uses";
  EXPECT_TRUE(delay.Sleeps());
  delay.Delay(10);
  EXPECT_EQ(timer.sleeps, std::vector<std::uint32_t>{10});
  EXPECT_EQ(timer.reads(), 0u);
}

// DOS gives the program the whole processor: a small count is a slow
// machine, and Delay busy-waits on it as measured.
TEST(DelaySharedProcessorTest, AMachineOfItsOwnBusyWaitsOnASmallCount) {
  InterruptedTimer timer(false);
  DelayTimer delay(timer);
  delay.CalibrateDelay();
  EXPECT_GT(timer.reads(), 100u) << "the count is measured against the tick";
  EXPECT_LT(delay.DelayLoopCount(), 0xFFFF) << "the count is what was measured";
  EXPECT_FALSE(delay.Sleeps());
  delay.Delay(10);
  EXPECT_TRUE(timer.sleeps.empty());
}

}  // namespace
}  // namespace dovian
