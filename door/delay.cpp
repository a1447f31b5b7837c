#include "door/delay.h"

namespace dovian {

void DelayTimer::CalibrateDelay() {
  constexpr std::uint16_t kIterationsPerPass = 55;
  // Where other programs share the processor the count is never used: it
  // may have lost the processor for part of the tick it measures, and a
  // busy loop would burn the time the others need, so every Delay sleeps
  // there. Measuring it anyway would spin up to two ticks (110 ms) at every
  // start before the caller hears a thing; sleeping to the tick edge instead
  // would still wait up to a tick. So nothing is measured at all.
  if (timer_.SharesProcessor()) {
    sleeps_ = true;
    delayLoopCount_ = 0xFFFF;
    return;
  }
  delayLoopCount_ = kIterationsPerPass;
  sleeps_ = false;

  // Start the measurement at the edge of a tick.
  const std::uint16_t before = timer_.TickCount();
  std::uint16_t start = before;
  while (start == before) start = timer_.TickCount();

  std::uint32_t passes = 0;
  do {
    DelayUnit();
    ++passes;
    if (passes > 0xFFFF) {
      // The 16-bit count cannot hold this machine's speed (any current CPU):
      // a millisecond is then kept by sleeping, which also costs no CPU.
      sleeps_ = true;
      delayLoopCount_ = 0xFFFF;
      return;
    }
  } while (timer_.TickCount() == start);
  delayLoopCount_ = static_cast<std::uint16_t>(passes);
}

void DelayTimer::DelayUnit() {
  // volatile keeps the compiler from removing the loop whose speed was measured.
  volatile std::uint16_t count = delayLoopCount_;
  while (count != 0) count = static_cast<std::uint16_t>(count - 1);
}

void DelayTimer::Delay(std::uint16_t ms) {
  if (ms == 0) return;
  if (sleeps_) {
    timer_.SleepMillis(ms);
    return;
  }
  for (std::uint16_t i = 0; i < ms; ++i) DelayUnit();
}

}  // namespace dovian
