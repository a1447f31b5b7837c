// The simulated timer: the BIOS tick, the idle call, the sleep and the local
// clock, all read from the virtual clock. Only waiting moves time on.
#pragma once

#include <cstdint>

#include "door/platform/timer.h"
#include "tests/sim/sim_clock.h"

namespace sim {

class SimTimer final : public dovian::platform::Timer {
 public:
  explicit SimTimer(SimClock& clock) : clock_(clock) {}

  // The low 16 bits of the ticks since midnight. Each read costs the tick
  // read cost first, so a loop that polls the tick sees it advance.
  std::uint16_t TickCount() override;
  // Gives one virtual millisecond away.
  void Idle() override;
  // Advances the clock by `millis`.
  void SleepMillis(std::uint32_t millis) override;
  // The local date and time of the virtual clock.
  dovian::platform::LocalTime Now() override { return clock_.LocalNow(); }
  // False, as on DOS, unless the test says the machine shares its processor.
  bool SharesProcessor() override { return sharesProcessor_; }
  void SetSharesProcessor(bool shares) { sharesProcessor_ = shares; }

  // The virtual time one tick read costs; default 500 ns, so that the
  // 65536 reads of the delay calibration stay within one 54.9 ms tick and
  // the delay then sleeps. A cost of about a millisecond makes calibration
  // find a small count (the busy mode of an old PC), in which Delay busy-waits
  // and costs no virtual time at all.
  void SetTickReadCost(Nanos cost) { tickReadCost_ = cost; }

  // What the program asked of the timer, for tests that care how it waited.
  std::uint64_t TickReads() const { return tickReads_; }
  std::uint64_t IdleCalls() const { return idleCalls_; }
  std::uint64_t SleepCalls() const { return sleepCalls_; }
  // Total milliseconds asked of SleepMillis.
  std::uint64_t SleptMillis() const { return sleptMillis_; }

 private:
  SimClock& clock_;
  Nanos tickReadCost_{500};
  bool sharesProcessor_ = false;
  std::uint64_t tickReads_ = 0;
  std::uint64_t idleCalls_ = 0;
  std::uint64_t sleepCalls_ = 0;
  std::uint64_t sleptMillis_ = 0;
};

}  // namespace sim
