#include "door/platform/posix/system/timer.h"

#include <time.h>

#include <utility>

namespace dovian::platform::posix {
namespace {

class PosixTimer final : public Timer {
 public:
  explicit PosixTimer(std::vector<InputWatch*> sources) : sources_(std::move(sources)) {}

  std::uint16_t TickCount() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return TicksAt(static_cast<std::uint64_t>(now.tv_sec), static_cast<std::uint64_t>(now.tv_nsec));
  }

  void Idle() override { WaitForInput(sources_, kIdleMillis); }

  void SleepMillis(std::uint32_t millis) override {
    // The sleep is one wait: the lines and the screen get what they hold
    // first, and the poll that sleeps notes a hang-up meanwhile.
    SleepWatching(sources_, static_cast<int>(millis));
  }

  // Other programs run beside the door, and the sleep keeps its time.
  bool SharesProcessor() override { return true; }

  LocalTime Now() override {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    LocalTime result;
    result.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    result.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    result.day = static_cast<std::uint16_t>(local.tm_mday);
    result.hour = static_cast<std::uint16_t>(local.tm_hour);
    result.minute = static_cast<std::uint16_t>(local.tm_min);
    // A leap second (60) reads as 59, as DOS never showed one.
    result.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    return result;
  }

 private:
  std::vector<InputWatch*> sources_;
};

}  // namespace

std::uint16_t TicksAt(std::uint64_t seconds, std::uint64_t nanos) {
  // In two parts so that neither product overflows 64 bits for centuries.
  const std::uint64_t scaled = seconds * kPitHz + nanos * kPitHz / 1000000000ULL;
  return static_cast<std::uint16_t>(scaled / kPitDivisor);
}

std::unique_ptr<Timer> MakePosixTimer(std::vector<InputWatch*> sources) {
  return std::make_unique<PosixTimer>(std::move(sources));
}

}  // namespace dovian::platform::posix
