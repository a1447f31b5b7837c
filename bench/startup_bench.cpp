// How soon the caller hears from the door: the time from starting the door
// process to the first byte on its fd: line, against what the delay
// calibration at start-up costs by design (it waits for the next edge of
// the 18.2-per-second timer tick and then counts passes until the next
// one, or until its 16-bit count would overflow).
//
// A tick edge lies at a fixed moment of the monotonic clock, so the
// calibration each run had to make is known from its start time: the wait
// to the next edge, plus the counting passes (timed here, in this process,
// with the same timer). own_ms is the median of what each run took beyond
// its own calibration. Goal: own_ms at most 20.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/door_run.h"
#include "door/delay.h"
#include "door/platform/posix/timer.h"

namespace {

constexpr int kRuns = 15;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The first moment after `t` at which the tick count changes.
double NextTickEdge(double t) {
  constexpr double kTicksPerSecond = static_cast<double>(dovian::platform::posix::kPitHz) /
                                     static_cast<double>(dovian::platform::posix::kPitDivisor);
  return (std::floor(t * kTicksPerSecond) + 1) / kTicksPerSecond;
}

// How long the calibration counts after its tick edge, on this machine now.
double CountingSeconds() {
  const std::unique_ptr<dovian::platform::Timer> timer =
      dovian::platform::posix::MakePosixTimer({});
  std::vector<double> counts;
  for (int i = 0; i < 5; ++i) {
    dovian::DelayTimer delay(*timer);
    const double start = bench::MonotonicSeconds();
    delay.CalibrateDelay();
    counts.push_back(bench::MonotonicSeconds() - NextTickEdge(start));
  }
  return Median(counts);
}

void BM_StartToFirstByte(benchmark::State& state) {
  bench::TempDir board;
  bench::ListFacts facts;
  if (!board.ok() || !bench::WriteBoard(board.path()) ||
      !bench::WriteFileList(board.path() / std::string(bench::kListName),
                            {.targetBytes = 1, .areas = 1, .allNew = false}, facts)) {
    state.SkipWithError("cannot write the board");
    return;
  }
  std::vector<double> firstByte;
  std::vector<double> calibration;
  std::vector<double> own;
  std::vector<double> cpu;
  for (auto _ : state) {
    const double counting = CountingSeconds();
    for (int i = 0; i < kRuns; ++i) {
      bench::DoorRun door(board.path(), bench::DoorArguments());
      const std::optional<double> first = door.WaitForFirstByte(5);
      if (!first) {
        state.SkipWithError("nothing came on the line");
        return;
      }
      const double calibrated = NextTickEdge(door.startTime()) + counting - door.startTime();
      firstByte.push_back(*first - door.startTime());
      calibration.push_back(calibrated);
      own.push_back(*first - door.startTime() - calibrated);
      if (const std::optional<double> used = door.CpuSecondsSoFar()) cpu.push_back(*used);
      door.Stop();
    }
  }
  state.counters["first_byte_ms"] = Median(firstByte) * 1e3;
  state.counters["calibration_ms"] = Median(calibration) * 1e3;
  state.counters["own_ms"] = Median(own) * 1e3;
  state.counters["own_max_ms"] = *std::max_element(own.begin(), own.end()) * 1e3;
  // What the start-up costs the machine: the calibration busy-waits for its
  // tick edge and counts, so this is about its own wall time.
  state.counters["cpu_to_first_byte_ms"] = Median(cpu) * 1e3;
}
BENCHMARK(BM_StartToFirstByte)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The calibration on a machine whose processors are all busy with other
// programs (two spinning threads for each processor): the door may lose the
// processor during the measured tick and count too few passes. Each such
// door would busy-wait every 10 ms step, a core burnt for the whole call,
// with its time-outs cut short. busy_delays counts the calibrations after
// which Delay would not sleep. Goal: 0.
void BM_CalibrationOnABusyMachine(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> hogs;
  const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < 2 * processors; ++i) {
    hogs.emplace_back([&stop] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }
  const std::unique_ptr<dovian::platform::Timer> timer =
      dovian::platform::posix::MakePosixTimer({});
  int busy = 0;
  int short_counts = 0;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      dovian::DelayTimer delay(*timer);
      delay.CalibrateDelay();
      if (!delay.Sleeps()) ++busy;
      if (delay.DelayLoopCount() < 0xFFFF) ++short_counts;
    }
  }
  stop = true;
  for (std::thread& hog : hogs) hog.join();
  state.counters["busy_delays"] = busy;
  // Calibrations that lost the processor long enough to count short.
  state.counters["interrupted"] = short_counts;
}
BENCHMARK(BM_CalibrationOnABusyMachine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
