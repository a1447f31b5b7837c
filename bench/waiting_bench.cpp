// What a door costs the machine while its caller thinks: the door's CPU
// time over the wall time of 10 seconds at the date prompt, on an fd: line,
// read from the kernel's scheduler statistics of the door process. The
// door looks at the line and the keyboard once every 10 ms step. Goal:
// cpu_fraction under 0.01.
#include <benchmark/benchmark.h>

#include <time.h>

#include "bench/support/bench_board.h"
#include "bench/support/door_run.h"

namespace {

constexpr double kWaitSeconds = 10;

void BM_WaitAtDatePrompt(benchmark::State& state) {
  bench::TempDir board;
  if (!board.ok() || !bench::WriteBoard(board.path())) {
    state.SkipWithError("cannot write the board");
    return;
  }
  bench::ListFacts facts;
  bench::WriteFileList(board.path() / std::string(bench::kListName),
                       {.targetBytes = 1, .areas = 1, .allNew = false}, facts);
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    bench::DoorRun door(board.path(), bench::DoorArguments());
    if (!door.WaitFor(bench::kDatePrompt, 10)) {
      state.SkipWithError("no date prompt");
      return;
    }
    const std::optional<double> cpuStart = door.CpuSecondsSoFar();
    const double wallStart = bench::MonotonicSeconds();
    const timespec pause{static_cast<time_t>(kWaitSeconds), 0};
    ::nanosleep(&pause, nullptr);
    const std::optional<double> cpuEnd = door.CpuSecondsSoFar();
    const double wallEnd = bench::MonotonicSeconds();
    if (!cpuStart || !cpuEnd) {
      state.SkipWithError("cannot read the door's CPU time");
      return;
    }
    cpu += *cpuEnd - *cpuStart;
    wall += wallEnd - wallStart;
    door.Stop();
  }
  state.counters["cpu_fraction"] = cpu / wall;
  state.counters["cpu_us_per_step"] = cpu / wall * 10e3;
}
BENCHMARK(BM_WaitAtDatePrompt)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
