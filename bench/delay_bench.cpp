// What a waiting door costs the machine: the CPU time of a calibrated Delay
// against its wall time, on the real clock. Every wait of the FOSSIL port is
// made of Delay(10) steps, and a caller may sit at a prompt for minutes, so
// the goal is a cpu_fraction well under 0.05.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "door/delay.h"
#include "door/platform/timer.h"

namespace {

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The real clock in its simplest form: an 18.2-per-second tick from the
// monotonic clock and real sleep. It keeps the measure independent of how
// the machine's console and lines are set up.
class MonotonicTimer final : public dovian::platform::Timer {
 public:
  std::uint16_t TickCount() override {
    // 1193180 / 65536 ticks a second, as the PC timer counts them.
    constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
    const double ticks = Seconds(CLOCK_MONOTONIC) * kTicksPerSecond;
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(ticks) & 0xFFFF);
  }
  void Idle() override {}
  void SleepMillis(std::uint32_t millis) override {
    timespec left{static_cast<time_t>(millis / 1000), static_cast<long>(millis % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  dovian::platform::LocalTime Now() override { return {}; }
};

// Arg: the delay in milliseconds (1000: the start-up pause; 10: the step of
// every port wait).
void BM_DelayCpuFraction(benchmark::State& state) {
  MonotonicTimer timer;
  dovian::DelayTimer delay(timer);
  delay.CalibrateDelay();
  const auto ms = static_cast<std::uint16_t>(state.range(0));

  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wallStart = Seconds(CLOCK_MONOTONIC);
    delay.Delay(ms);
    cpu += Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    wall += Seconds(CLOCK_MONOTONIC) - wallStart;
  }
  state.counters["cpu_fraction"] = wall > 0 ? cpu / wall : 0;
  // How far the wait overshoots what was asked, as a fraction of it.
  state.counters["overshoot"] =
      wall / static_cast<double>(state.iterations()) / (ms / 1000.0) - 1.0;
  state.counters["sleeps"] = delay.Sleeps() ? 1 : 0;
  state.counters["loop_count"] = delay.DelayLoopCount();
}
BENCHMARK(BM_DelayCpuFraction)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayCpuFraction)->Arg(10)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
