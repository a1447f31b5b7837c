/*
 * Counts tick reads, idles and sleeps, moving the shared virtual clock on for each.
 */
#include "tests/sim/sim_timer.h"

#include <chrono>

namespace sim {

std::uint16_t SimTimer::TickCount() {
  ++tickReads_;
  clock_.Advance(tickReadCost_);
  // The mask wraps the count: tick 65537 reads as 1.
  return static_cast<std::uint16_t>(clock_.TicksSinceMidnight() & 0xFFFFu);
}

void SimTimer::Idle() {
  ++idleCalls_;
  clock_.Advance(std::chrono::milliseconds(1));
}

void SimTimer::SleepMillis(std::uint32_t millis) {
  ++sleepCalls_;
  sleptMillis_ += millis;
  clock_.Advance(std::chrono::milliseconds(millis));
}

}  // namespace sim
