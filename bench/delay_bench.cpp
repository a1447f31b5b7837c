// What a waiting door costs the machine: the CPU time of a calibrated Delay
// against its wall time, on the real machine's timer. Every wait of the
// FOSSIL port is made of Delay(10) steps, and a caller may sit at a prompt
// for minutes, so the goal is a cpu_fraction well under 0.05.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <memory>

#include "door/delay.h"
#include "door/platform/posix/system/timer.h"

namespace {

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Arg: the delay in milliseconds (1000: the start-up pause; 10: the step of
// every port wait).
void BM_DelayCpuFraction(benchmark::State& state) {
  // The timer alone, without the console and lines of the whole machine:
  // Delay needs nothing else, and the terminal stays as it is.
  const std::unique_ptr<dovian::platform::Timer> timer =
      dovian::platform::posix::MakePosixTimer({});
  dovian::DelayTimer delay(*timer);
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
  // How far a wait overshoots what was asked, as a fraction of it.
  state.counters["overshoot"] =
      wall / static_cast<double>(state.iterations()) / (ms / 1000.0) - 1.0;
  // 1 when the calibrated count overflowed and Delay sleeps (any current CPU).
  state.counters["sleeps"] = delay.Sleeps() ? 1 : 0;
}
BENCHMARK(BM_DelayCpuFraction)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayCpuFraction)->Arg(10)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
