/*
 * These tests pin down the virtual clock alone and through the parts that move it: the timer, the
 * keyboard, the FOSSIL port and the library's delay calibration. Expected times are exact wherever
 * the clock decides them, since no real time enters. The last two tests run the same calibration
 * with cheap and with costly tick reads, and it ends in a different mode in each.
 */
#include "tests/sim/sim_clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "door/delay.h"
#include "tests/sim/sim_machine.h"
#include "tests/sim/sim_timer.h"
#include "tests/support/library_run.h"

namespace sim {
namespace {

using namespace std::chrono_literals;
using dovian::platform::LocalTime;

bool SameTime(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

TEST(SimClockTest, MovesOnlyWhileTheProgramWaits) {
  SimMachine m;
  m.timer.Now();
  m.keyboard.KeyWaiting();
  m.fossil.Call(FossilFunction::kStatus, 0, 0);
  EXPECT_EQ(m.clock.Elapsed(), 0ns);

  // The three calls above are free; from here each step costs time: an idle call 1 ms and a tick
  // read 500 ns by default.
  m.timer.SleepMillis(250);
  EXPECT_EQ(m.clock.Elapsed(), 250ms);
  m.timer.Idle();
  EXPECT_EQ(m.clock.Elapsed(), 251ms);
  m.timer.TickCount();
  EXPECT_EQ(m.clock.Elapsed(), 251ms + 500ns);
}

TEST(SimClockTest, TickCountIsBiosTicksSinceMidnightInSixteenBits) {
  SimClock clock;
  // 09:05:12 is 32712 s after midnight: 32712 * 1193180 / 65536 = 595570.6 ticks.
  EXPECT_EQ(clock.TicksSinceMidnight(), 595570u);
  SimTimer timer(clock);
  // With a free read the clock stays at 09:05:12, so both counts come from the same moment: 595570
  // less 9 * 65536 leaves 5746 in sixteen bits.
  timer.SetTickReadCost(0ns);
  EXPECT_EQ(timer.TickCount(), 595570u & 0xFFFFu);

  // One second later the count has moved by 18 (18.2065 a second).
  clock.Advance(1s);
  EXPECT_EQ(clock.TicksSinceMidnight(), 595588u);
}

// 1991 and 1992 differ in whether February 28 is followed by a leap day.
TEST(SimClockTest, CalendarAndTickRollOverMidnightAndMonthEnds) {
  struct Case {
    LocalTime start;
    LocalTime oneSecondLater;
  };
  const Case cases[] = {
      {{1991, 2, 28, 23, 59, 59}, {1991, 3, 1, 0, 0, 0}},
      {{1992, 2, 28, 23, 59, 59}, {1992, 2, 29, 0, 0, 0}},
      {{1991, 4, 30, 23, 59, 59}, {1991, 5, 1, 0, 0, 0}},
      {{1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 0}},
      {{1988, 4, 4, 12, 0, 0}, {1988, 4, 4, 12, 0, 1}},
  };
  for (const Case& c : cases) {
    SimClock clock;
    clock.SetStart(c.start);
    EXPECT_TRUE(SameTime(clock.LocalNow(), c.start)) << c.start.year << "-" << c.start.month;
    clock.Advance(1s);
    EXPECT_TRUE(SameTime(clock.LocalNow(), c.oneSecondLater))
        << c.start.year << "-" << c.start.month;
  }

  SimClock clock;
  clock.SetStart({1991, 4, 5, 23, 59, 59});
  EXPECT_GT(clock.TicksSinceMidnight(), 1573000u);
  clock.Advance(1s);
  EXPECT_EQ(clock.TicksSinceMidnight(), 0u);
}

TEST(SimClockTest, WaitingPastTheLimitFailsInsteadOfHanging) {
  SimClock clock;
  clock.SetWaitLimit(10s);
  clock.Advance(9s);
  // Only 1 s is left of the 10 s, so a step of 2 s throws.
  EXPECT_THROW(clock.Advance(2s), WaitedTooLong);
  EXPECT_THROW(clock.WaitForever("a key"), WaitedTooLong);
}

TEST(SimClockTest, DefaultCalibrationEndsInSleepModeSoDelaysMoveVirtualTime) {
  SimMachine m;
  bool sleeps = false;
  std::chrono::nanoseconds before{};
  const RunResult run = RunLibrary(m, [&](dovian::Door& door) {
    sleeps = door.delay.Sleeps();
    // Taken inside the run, after calibration, so the difference below holds the delay alone.
    before = m.clock.Elapsed();
    door.delay.Delay(10);
  });
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(sleeps);
  EXPECT_EQ(m.clock.Elapsed() - before, 10ms);
  // Calibration itself stays well under two ticks of virtual time.
  EXPECT_LT(before, 110ms);
}

TEST(SimClockTest, CostlyTickReadsMakeCalibrationFindASmallCount) {
  SimClock clock;
  SimTimer timer(clock);
  timer.SetTickReadCost(1ms);
  dovian::DelayTimer delay(timer);
  delay.CalibrateDelay();
  EXPECT_FALSE(delay.Sleeps());
  // A tick lasts 65536 / 1193180 s, about 54.9 ms, so some 55 reads of 1 ms fit into one; the
  // bounds allow one either way.
  EXPECT_GE(delay.DelayLoopCount(), 54);
  EXPECT_LE(delay.DelayLoopCount(), 56);
}

}  // namespace
}  // namespace sim
