// The calibrated millisecond delay. Its speed is measured once at start-up
// against the timer tick; the pause after the start-up's banner is made of
// it. (The waits of the FOSSIL operations are event waits of their own.)
#pragma once

#include <cstdint>

#include "door/platform/timer.h"

namespace dovian {

class DelayTimer {
 public:
  explicit DelayTimer(platform::Timer& timer) : timer_(timer) {}

  // Measures how many busy-loop iterations last a millisecond. When more
  // passes fit into one tick than the 16-bit count holds, the machine is
  // too fast to be timed that way and every Delay sleeps instead. On a
  // machine that shares its processor (Timer::SharesProcessor) every Delay
  // sleeps too, so nothing is measured there: the tick is never read and
  // the count is left at its largest value, as on a machine too fast for it.
  void CalibrateDelay();
  // Waits about `ms` milliseconds; 0 returns at once.
  void Delay(std::uint16_t ms);
  // One calibrated millisecond of busy waiting.
  void DelayUnit();

  std::uint16_t DelayLoopCount() const { return delayLoopCount_; }
  // True when Delay keeps its millisecond by sleeping.
  bool Sleeps() const { return sleeps_; }

 private:
  platform::Timer& timer_;
  std::uint16_t delayLoopCount_ = 0;
  bool sleeps_ = false;
};

}  // namespace dovian
