// The simulated machine's virtual clock. It counts nanoseconds since the
// machine was made and moves only while the program waits (a sleep, an idle
// call, a tick read), so a whole run, two-minute time-outs included, takes
// milliseconds and gives the same bytes every time. The local date and time
// and the BIOS tick count are both read from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "door/platform/timer.h"

namespace sim {

// Virtual time, measured from the moment the machine was made.
using Nanos = std::chrono::nanoseconds;

// Thrown when the program waits past the clock's limit, or waits for
// something no script will ever deliver. Without it such a test would hang;
// with it GoogleTest reports the test as failed with this message.
class WaitedTooLong : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The BIOS timer: 1193180 / 65536 (about 18.2065) ticks a second.
inline constexpr std::uint64_t kPitHertz = 1193180;
inline constexpr std::uint64_t kTicksDivisor = 65536;

class SimClock {
 public:
  SimClock();

  // Virtual time since the machine was made.
  Nanos Elapsed() const { return elapsed_; }
  // Moves time on by `step`. Throws WaitedTooLong when that passes the limit.
  void Advance(Nanos step);
  // Moves time on to `when` if it lies ahead; an earlier time changes nothing.
  void AdvanceTo(Nanos when);
  // The program waits for something that never comes: fails the test,
  // naming `what` it waited for.
  [[noreturn]] void WaitForever(std::string_view what);

  // The local date and time at elapsed 0; default 1991-04-05 09:05:12.
  // Fields out of range are normalised the way the calendar counts them.
  void SetStart(const dovian::platform::LocalTime& start);
  // How far the program may wait in all before WaitedTooLong; default two
  // virtual hours, far beyond any time-out of a run.
  void SetWaitLimit(Nanos limit) { waitLimit_ = limit; }

  // The local date and time now (start plus elapsed, whole seconds).
  dovian::platform::LocalTime LocalNow() const;
  // Timer ticks since the last local midnight:
  // seconds since midnight * 1193180 / 65536, rounded down.
  std::uint32_t TicksSinceMidnight() const;

 private:
  std::chrono::sys_seconds start_;
  Nanos elapsed_{0};
  Nanos waitLimit_ = std::chrono::hours(2);
};

}  // namespace sim
