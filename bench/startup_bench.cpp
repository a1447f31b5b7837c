// How soon the caller hears from the door: the whole time from starting the
// door process to its first byte on its fd: line, exec, dynamic loading and
// the library's start-up included, against a C program started the same way
// (same launcher, same line, same directory) that writes one byte and ends.
// The two are started in turn, a pair at a time, so that a busy moment of
// the machine falls on both; vs_baseline is the median of the pairs' ratios.
// Goal: vs_baseline at most 4.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/conversation.h"
#include "bench/support/door_on_line.h"
#include "bench/support/median.h"
#include "door/delay.h"
#include "door/platform/posix/system/timer.h"

namespace {

constexpr int kRuns = 21;

using bench::Median;

// Seconds from the start of `binary` to its first byte on the line, and
// the CPU it had used by then; nothing when no byte came.
struct FirstByte {
  double seconds = 0;
  double cpuSeconds = 0;
};

std::optional<FirstByte> TimeFirstByte(const std::filesystem::path& board,
                                       const std::string& binary) {
  bench::DoorRun run(board, bench::OnTheLine(bench::DoorArguments(), binary));
  const std::optional<double> first =
      run.started() ? run.caller().WaitForFirstByte(std::chrono::seconds(5)) : std::nullopt;
  if (!first) return std::nullopt;
  FirstByte result;
  result.seconds = *first - run.process().startTime();
  // The one-byte program may be gone already; its CPU is not what is asked.
  if (const std::optional<double> used = run.process().CpuSecondsSoFar()) {
    result.cpuSeconds = *used;
  }
  bench::Stop(run);
  return result;
}

void BM_StartToFirstByte(benchmark::State& state) {
  bench::TempDir board;
  if (!board.ok() || !bench::WriteBoardWithList(board.path(), bench::kOldPiece)) {
    state.SkipWithError("cannot write the board");
    return;
  }
  std::vector<double> door;
  std::vector<double> baseline;
  std::vector<double> ratios;
  std::vector<double> cpu;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      const std::optional<FirstByte> ours = TimeFirstByte(board.path(), bench::DoorBinary());
      const std::optional<FirstByte> theirs = TimeFirstByte(board.path(), bench::OneByteBinary());
      if (!ours || !theirs) {
        state.SkipWithError("nothing came on the line");
        return;
      }
      door.push_back(ours->seconds);
      baseline.push_back(theirs->seconds);
      ratios.push_back(ours->seconds / theirs->seconds);
      cpu.push_back(ours->cpuSeconds);
    }
  }
  state.counters["first_byte_ms"] = Median(door) * 1e3;
  state.counters["first_byte_max_ms"] = *std::max_element(door.begin(), door.end()) * 1e3;
  state.counters["baseline_ms"] = Median(baseline) * 1e3;
  state.counters["vs_baseline"] = Median(ratios);
  // What the start-up costs the machine up to the first byte.
  state.counters["cpu_to_first_byte_ms"] = Median(cpu) * 1e3;
}
BENCHMARK(BM_StartToFirstByte)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// How soon the caller can answer: from the spawn of the door to the last
// byte of its date prompt on the caller's end of the line, against `cat` of
// the very bytes the door sent by then, spawned the same way (the line as
// its standard output). Door and cat are started in turn, a pair at a time;
// vs_baseline is the median of the pairs' ratios. Goal: at most 2.
void BM_StartToDatePrompt(benchmark::State& state) {
  bench::TempDir board;
  if (!board.ok() || !bench::WriteBoardWithList(board.path(), bench::kOldPiece)) {
    state.SkipWithError("cannot write the board");
    return;
  }
  const std::filesystem::path sent = board.path() / "PROMPT.BIN";
  auto timeToPrompt = [&](const std::string& binary, const std::vector<std::string>& arguments,
                          bool lineOnStandardOutput) -> std::optional<double> {
    bench::DoorRun run(board.path(), bench::OnTheLine(arguments, binary, lineOnStandardOutput));
    const std::optional<double> prompt = bench::WaitFor(run, bench::kDatePrompt, 5);
    if (!prompt) return std::nullopt;
    if (binary == bench::DoorBinary() && !std::filesystem::exists(sent)) {
      if (!bench::WriteBytesUpToMatch(run, sent)) return std::nullopt;
    }
    bench::Stop(run);
    return *prompt - run.process().startTime();
  };
  std::vector<double> door;
  std::vector<double> baseline;
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      const std::optional<double> ours =
          timeToPrompt(bench::DoorBinary(), bench::DoorArguments(), false);
      const std::optional<double> theirs = timeToPrompt("/bin/cat", {sent.string()}, true);
      if (!ours || !theirs) {
        state.SkipWithError("no date prompt came on the line");
        return;
      }
      door.push_back(*ours);
      baseline.push_back(*theirs);
      ratios.push_back(*ours / *theirs);
    }
  }
  state.counters["prompt_ms"] = Median(door) * 1e3;
  state.counters["prompt_max_ms"] = *std::max_element(door.begin(), door.end()) * 1e3;
  state.counters["baseline_ms"] = Median(baseline) * 1e3;
  state.counters["vs_baseline"] = Median(ratios);
}
BENCHMARK(BM_StartToDatePrompt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The calibration on a machine whose processors are all busy with other
// programs (two spinning threads for each processor): a door that measured
// there could lose the processor during the measured tick and count too
// few passes, and would then busy-wait through every Delay where it should
// sleep, a core burnt meanwhile, each delay cut short. busy_delays counts the
// calibrations after which Delay would not sleep; interrupted those that
// measured a count at all (the real machine measures none). Goal: 0.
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
