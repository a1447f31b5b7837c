// What one whole call costs the machine: the CPU (user and system, the
// kernel's count when the process ends) of the door over a run on a board
// of 40 new entries in two areas, the caller pressing Enter at each prompt
// as soon as it comes, against a C program started the same way that
// writes one byte and ends: what starting any program costs. Door and
// baseline are run in turn; the figures are medians. Beside them, the floor
// the design sets: the 10 ms steps the call waits (counted on the simulated
// machine with the same board and answers), each priced at what a 10 ms
// sleep costs a program that does nothing else, on this machine, now.
// Goal: cpu_ms at most 15.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/design_steps.h"
#include "bench/support/door_run.h"
#include "tools/boardkit/board_files.h"
#include "tools/boardkit/file_list.h"

namespace {

constexpr int kRuns = 11;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Two areas of 20 entries dated after the caller's last call.
boardkit::Bytes FortyEntries() {
  boardkit::FileList list;
  int n = 0;
  for (int a = 0; a < 2; ++a) {
    list.Area("AREA" + std::to_string(a + 1), "Uploads");
    for (int i = 0; i < 20; ++i) {
      ++n;
      list.Entry("FILE" + std::to_string(n) + ".ZIP", 1000U + static_cast<unsigned>(n) * 37U,
                 boardkit::MonthFirstDate(1991, 6, 1 + i), "A new file of the whole-run bench");
    }
  }
  list.End("Total files: " + std::to_string(n));
  return list.Build();
}

// How many times `text` occurs in `line`.
int Occurrences(std::string_view line, std::string_view text) {
  int n = 0;
  for (std::size_t at = line.find(text); at != std::string_view::npos;
       at = line.find(text, at + text.size())) {
    ++n;
  }
  return n;
}

// One whole call with Enter at every prompt; the door's CPU seconds, or
// nothing when it did not end normally. `line` is what the caller got.
std::optional<double> WholeRun(const std::filesystem::path& board, std::string& line) {
  bench::DoorRun door(board, bench::DoorArguments());
  double at = 0;
  for (;;) {
    const std::optional<std::size_t> which =
        door.WaitForAny({bench::kDatePrompt, bench::kMorePrompt, bench::kPressEnter}, 60, at);
    if (!which || !door.Send("\r")) return std::nullopt;
    if (*which == 2) break;
  }
  const std::optional<bench::DoorEnd> end = door.Wait(30);
  if (!end || !end->ExitedWith(0)) return std::nullopt;
  line = door.LineText();
  return end->CpuSeconds();
}

std::optional<double> BaselineRun(const std::filesystem::path& board) {
  bench::DoorRun run(board, bench::DoorArguments(), bench::OneByteBinary());
  const std::optional<bench::DoorEnd> end = run.Wait(30);
  if (!end || !end->ExitedWith(0)) return std::nullopt;
  return end->CpuSeconds();
}

void BM_WholeRunCpu(benchmark::State& state) {
  bench::TempDir board;
  if (!board.ok() || !bench::WriteBoard(board.path()) ||
      !boardkit::WriteBoardFile(board.path() / std::string(bench::kListName), FortyEntries())) {
    state.SkipWithError("cannot write the board");
    return;
  }
  std::vector<double> door;
  std::vector<double> baseline;
  std::string line;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      const std::optional<double> ours = WholeRun(board.path(), line);
      const std::optional<double> theirs = BaselineRun(board.path());
      if (!ours || !theirs) {
        state.SkipWithError("a run did not end normally");
        return;
      }
      door.push_back(*ours);
      baseline.push_back(*theirs);
    }
  }
  state.counters["cpu_ms"] = Median(door) * 1e3;
  state.counters["cpu_max_ms"] = *std::max_element(door.begin(), door.end()) * 1e3;
  state.counters["baseline_cpu_ms"] = Median(baseline) * 1e3;
  bench::ReportDesignFloor(state, FortyEntries(), Occurrences(line, bench::kMorePrompt), "\r");
}
BENCHMARK(BM_WholeRunCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
