// What one whole call costs the machine: the CPU (user and system, the
// kernel's count when the process ends) of the door over a call on a board
// of 40 new entries in two areas, the caller pressing Enter at each prompt
// as soon as it comes. The baseline, in the same run: the replay program
// (support/replay.c) started the same way, sending the bytes the door sent
// with one write for each of the same caller's keys; what starting a
// program and sending those bytes costs at the least. Door and replay are
// run in turn; the figures are medians. Goal: cpu_ms at most 5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/conversation.h"
#include "bench/support/door_on_line.h"
#include "bench/support/median.h"

namespace {

constexpr int kRuns = 11;

struct WholeCall {
  std::optional<double> cpuSeconds;  // nothing when it did not end normally
  std::string line;
  bench::Conversation call;
};

WholeCall Run(const std::filesystem::path& board, const std::vector<std::string>& arguments,
              const std::string& binary) {
  WholeCall whole;
  bench::DoorRun door(board, bench::OnTheLine(arguments, binary));
  whole.call = bench::Converse(door, bench::EnterEverywhere(), 60);
  const std::optional<bench::DoorEnd> end = bench::Wait(door, 30);
  if (!whole.call.ok || !end || !end->ExitedWith(0)) return whole;
  whole.line = bench::LineText(door);
  whole.cpuSeconds = end->CpuSeconds();
  return whole;
}

void BM_WholeRunCpu(benchmark::State& state) {
  bench::TempDir board;
  if (!board.ok() || !bench::WriteBoardWithList(board.path(), bench::FortyEntryList())) {
    state.SkipWithError("cannot write the board");
    return;
  }
  const std::filesystem::path sent = board.path() / "SENT.BIN";
  std::vector<double> door;
  std::vector<double> baseline;
  bool sameBytes = true;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      const WholeCall ours = Run(board.path(), bench::DoorArguments(), bench::DoorBinary());
      if (!ours.cpuSeconds || !bench::WriteBytes(sent, ours.line)) {
        state.SkipWithError("the door's call did not end normally");
        return;
      }
      const WholeCall theirs =
          Run(board.path(), bench::ReplayArguments(sent, ours.call), bench::ReplayBinary());
      if (!theirs.cpuSeconds) {
        state.SkipWithError("the replay did not end normally");
        return;
      }
      sameBytes = sameBytes && theirs.line == ours.line;
      door.push_back(*ours.cpuSeconds);
      baseline.push_back(*theirs.cpuSeconds);
    }
  }
  state.counters["cpu_ms"] = bench::Median(door) * 1e3;
  state.counters["cpu_max_ms"] = *std::max_element(door.begin(), door.end()) * 1e3;
  state.counters["baseline_cpu_ms"] = bench::Median(baseline) * 1e3;
  state.counters["same_bytes"] = sameBytes ? 1 : 0;
}
BENCHMARK(BM_WholeRunCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
