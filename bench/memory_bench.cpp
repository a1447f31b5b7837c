// How much memory the door needs, and that it does not grow with the list:
// the peak resident size of the door process (the kernel's high-water mark
// of its memory, read while it waits at "Press Enter" after the whole list)
// on a 200 MB list and on a 2 GB one, both in the same benchmark. Nothing in either list is new, so
// the door reads every byte and shows almost nothing. Goal: growth_KiB within 1024, and both peaks
// under 8 MiB.
//
// The lists are generated into a temporary directory and deleted at the end
// of the benchmark; the 2 GB one only when the disk has room for it with a
// gigabyte to spare.
#include <benchmark/benchmark.h>

#include "bench/support/bench_board.h"
#include "bench/support/door_on_line.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

struct ListRun {
  bool ok = false;
  long peakKiB = 0;
  double scanSeconds = 0;
  std::string problem;
};

// One door on a board whose list holds `bytes` bytes: the caller takes the
// offered date, waits for the whole list, and presses Enter at the end.
ListRun RunOnList(std::uint64_t bytes) {
  ListRun run;
  bench::TempDir board;
  if (!board.ok() || bench::FreeBytes(board.path()) < bytes + 1024 * kMiB) {
    run.problem = "not enough free disk space for the list";
    return run;
  }
  if (!bench::WriteBoardWithList(board.path(),
                                 {.targetBytes = bytes, .areas = 4, .allNew = false})) {
    run.problem = "cannot write the board";
    return run;
  }
  bench::DoorRun door(board.path(), bench::OnTheLine(bench::DoorArguments()));
  const std::optional<double> prompt = bench::WaitFor(door, bench::kDatePrompt, 10);
  if (!prompt || !door.caller().Send("\r")) {
    run.problem = "no date prompt: " + door.Transcript();
    return run;
  }
  const std::optional<double> done = bench::WaitFor(door, bench::kPressEnter, 600);
  const std::optional<long> peak = door.process().PeakKiBSoFar();
  if (!done || !peak || !door.caller().Send("\r")) {
    run.problem = "the list did not end";
    return run;
  }
  const std::optional<bench::DoorEnd> end = bench::Wait(door, 10);
  if (!end || !end->ExitedWith(0)) {
    run.problem = "the door did not end normally";
    return run;
  }
  run.ok = true;
  run.peakKiB = *peak;
  run.scanSeconds = *done - *prompt;
  return run;
}

void BM_PeakMemory(benchmark::State& state) {
  ListRun small;
  ListRun large;
  for (auto _ : state) {
    small = RunOnList(200 * kMiB);
    large = RunOnList(2048 * kMiB);
  }
  if (!small.ok || !large.ok) {
    state.SkipWithError((small.ok ? large.problem : small.problem).c_str());
    return;
  }
  state.counters["peak_200MB_MiB"] = static_cast<double>(small.peakKiB) / 1024.0;
  state.counters["peak_2GB_MiB"] = static_cast<double>(large.peakKiB) / 1024.0;
  state.counters["growth_KiB"] = static_cast<double>(large.peakKiB - small.peakKiB);
  state.counters["scan_2GB_s"] = large.scanSeconds;
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
