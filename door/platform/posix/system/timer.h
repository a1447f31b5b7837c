// Time on the real machine: the BIOS tick counted from the monotonic clock,
// the idle call as a short wait for input, real sleep (both the waits of
// input_watch.h), the local clock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "door/platform/posix/system/input_watch.h"
#include "door/platform/timer.h"

namespace dovian::platform::posix {

// The PC timer ran at 1193180 / 65536 = 18.2065 ticks a second.
inline constexpr std::uint64_t kPitHz = 1193180;
inline constexpr std::uint64_t kPitDivisor = 65536;

// The low 16 bits of the tick count after `seconds` and `nanos` of the
// monotonic clock.
std::uint16_t TicksAt(std::uint64_t seconds, std::uint64_t nanos);

// The longest the idle call waits.
inline constexpr int kIdleMillis = 10;

// A timer whose Idle waits at most kIdleMillis and returns as soon as one of
// `sources` (the keyboard, the lines) has input, and whose sleep looks after
// `sources` while it sleeps (input_watch.h).
std::unique_ptr<Timer> MakePosixTimer(std::vector<InputWatch*> sources);

}  // namespace dovian::platform::posix
