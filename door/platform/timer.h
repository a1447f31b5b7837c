// Time as the door library sees it: the BIOS timer tick, the DOS idle call,
// a millisecond sleep and the local wall clock.
#pragma once

#include <cstdint>

namespace dovian::platform {

// The local date and time of the system clock (DOS INT 21h, 2Ah and 2Ch).
struct LocalTime {
  std::uint16_t year = 1980;
  std::uint16_t month = 1;
  std::uint16_t day = 1;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
};

class Timer {
 public:
  virtual ~Timer() = default;
  // Low word of the count of timer ticks since midnight; advances 18.2 times
  // a second without the program doing anything.
  virtual std::uint16_t TickCount() = 0;
  // Tells the machine the program is only waiting (INT 28h). May give the
  // time away for a moment; returns soon in any case.
  virtual void Idle() = 0;
  // Waits `millis` milliseconds without using the processor.
  virtual void SleepMillis(std::uint32_t millis) = 0;
  // The local date and time now.
  virtual LocalTime Now() = 0;
  // True on a machine that shares its processor with other programs: there
  // the program may lose the processor in the middle of the delay's
  // calibration, which would then count too few passes and take the machine
  // for a slow one, so Delay always sleeps and the calibration is not made.
  // False on a machine that gives the program the whole processor, as DOS
  // does.
  virtual bool SharesProcessor() = 0;
};

}  // namespace dovian::platform
