// The simulated machine's waits, in virtual time: a wait moves the clock on
// to the next scripted event it is for (a byte from the caller, room in the
// output, a local key, a carrier change, held output reaching its stuck
// limit) or to its deadline, whichever comes first, and never past it. A
// wait for something no script will ever deliver fails the test
// (WaitedTooLong) instead of hanging it.
#pragma once

#include <cstdint>

#include "door/platform/event_wait.h"
#include "tests/sim/sim_clock.h"
#include "tests/sim/sim_fossil.h"
#include "tests/sim/sim_keyboard.h"

namespace sim {

class SimEventWait final : public dovian::platform::EventWait {
 public:
  SimEventWait(SimClock& clock, SimFossil& fossil, SimKeyboard& keyboard)
      : clock_(clock), fossil_(fossil), keyboard_(keyboard) {}

  // Virtual milliseconds since the machine was made, rounded up.
  std::uint64_t MonotonicMillis() override;
  dovian::platform::WaitEnd Wait(const dovian::platform::WaitFor& what,
                                 std::uint64_t deadline) override;

  // How often the program waited, and how many of those waits moved the
  // clock: a test can say "the page went out without waiting".
  std::uint64_t Waits() const { return waits_; }
  std::uint64_t WaitsThatWaited() const { return waitsThatWaited_; }

 private:
  SimClock& clock_;
  SimFossil& fossil_;
  SimKeyboard& keyboard_;
  std::uint64_t waits_ = 0;
  std::uint64_t waitsThatWaited_ = 0;
};

}  // namespace sim
