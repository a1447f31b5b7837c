// What many nodes cost the machine: the built door started 100 and 300
// times at once, each on its own copy of the board with its own caller over
// a socketpair (FOSSIL=0=fd:3), every caller taking the offered date, going
// on at each "More" and pressing Enter at the end (three areas of 20 new
// entries, three pages). Reported: the CPU all the doors used together
// (user and system, the kernel's count taken as each process ends), per
// door, and the wall time from the first start to the last end. A door
// mostly waits (for its caller, for its output to drain), and a waiting
// door sleeps. The baseline, in the same run: as many `cat` processes at
// once, each writing the bytes one door sent its caller, CPU per process;
// and the floor the design sets, as in whole_run_bench.cpp: the call's
// 10 ms steps, each priced at a bare 10 ms sleep on this machine.
// Goal: cpu_per_door_ms at most 15.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/design_steps.h"
#include "bench/support/door_run.h"
#include "tools/boardkit/board_files.h"
#include "tools/boardkit/file_list.h"

namespace {

constexpr int kAreas = 3;
constexpr int kEntriesPerArea = 20;

// Three areas of 20 new entries: three "More" prompts for each caller, the
// run of the hardening tests' board.
boardkit::Bytes NodeList() {
  boardkit::FileList list;
  int n = 0;
  for (int a = 0; a < kAreas; ++a) {
    list.Area("AREA" + std::to_string(a + 1), "Uploads");
    for (int i = 0; i < kEntriesPerArea; ++i) {
      ++n;
      list.Entry("FILE" + std::to_string(n) + ".ZIP", 1000U + static_cast<unsigned>(n),
                 boardkit::MonthFirstDate(1991, 6, 1 + i), "A new file of the load bench");
    }
  }
  list.End("Total files: " + std::to_string(n));
  return list.Build();
}

struct Node {
  bench::TempDir board;
  std::unique_ptr<bench::DoorRun> door;
  std::optional<bench::DoorEnd> end;
};

// One caller: answers every prompt as soon as it comes, until the end.
void Call(Node& node) {
  bench::DoorRun& door = *node.door;
  double at = 0;
  if (!door.WaitFor(bench::kDatePrompt, 30) || !door.Send("\r")) return;
  for (;;) {
    const std::optional<std::size_t> which =
        door.WaitForAny({bench::kMorePrompt, bench::kPressEnter}, 60, at);
    if (!which) return;
    if (!door.Send(*which == 0 ? "y" : "\r")) return;
    if (*which == 1) break;
  }
  node.end = door.Wait(30);
}

// `count` cat processes at once, each started the way a door is and
// writing `file` to its console; answers their CPU seconds together, or
// nothing when one failed.
std::optional<double> CatsAtOnce(int count, const std::filesystem::path& directory,
                                 const std::filesystem::path& file) {
  std::vector<std::unique_ptr<bench::DoorRun>> cats;
  for (int i = 0; i < count; ++i) {
    cats.push_back(
        std::make_unique<bench::DoorRun>(directory, std::vector{file.string()}, "/bin/cat"));
  }
  double cpu = 0;
  for (auto& cat : cats) {
    const std::optional<bench::DoorEnd> end = cat->Wait(60);
    if (!end || !end->ExitedWith(0)) return std::nullopt;
    cpu += end->CpuSeconds();
  }
  return cpu;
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

void BM_DoorsAtOnce(benchmark::State& state) {
  const int kDoors = static_cast<int>(state.range(0));
  double cpuSeconds = 0;
  double wallSeconds = 0;
  double lineBytes = 0;
  double catSeconds = 0;
  std::string firstLine;
  const boardkit::Bytes list = NodeList();
  for (auto _ : state) {
    std::vector<std::unique_ptr<Node>> nodes;
    for (int i = 0; i < kDoors; ++i) {
      auto node = std::make_unique<Node>();
      if (!node->board.ok() || !bench::WriteBoard(node->board.path()) ||
          !boardkit::WriteBoardFile(node->board.path() / std::string(bench::kListName), list)) {
        state.SkipWithError("cannot write a board");
        return;
      }
      nodes.push_back(std::move(node));
    }
    const double start = bench::MonotonicSeconds();
    for (auto& node : nodes) {
      node->door = std::make_unique<bench::DoorRun>(node->board.path(), bench::DoorArguments());
    }
    std::vector<std::thread> callers;
    for (auto& node : nodes) callers.emplace_back(Call, std::ref(*node));
    for (std::thread& t : callers) t.join();
    wallSeconds = bench::MonotonicSeconds() - start;
    cpuSeconds = 0;
    for (auto& node : nodes) {
      if (!node->end || !node->end->ExitedWith(0)) {
        state.SkipWithError(("a door did not end normally: " + node->door->ScreenTail()).c_str());
        return;
      }
      cpuSeconds += node->end->CpuSeconds();
      lineBytes += static_cast<double>(node->door->LineText().size());
    }
    firstLine = nodes.front()->door->LineText();
    const std::filesystem::path sent = nodes.front()->board.path() / "SENT.TXT";
    if (!boardkit::WriteBoardFile(sent, boardkit::ToBytes(nodes.front()->door->LineText()))) {
      state.SkipWithError("cannot write the baseline's bytes");
      return;
    }
    const std::optional<double> cats = CatsAtOnce(kDoors, nodes.front()->board.path(), sent);
    if (!cats) {
      state.SkipWithError("a cat of the baseline failed");
      return;
    }
    catSeconds = *cats;
  }
  state.counters["doors"] = kDoors;
  state.counters["entries_per_door"] = kAreas * kEntriesPerArea;
  state.counters["line_bytes_per_door"] = lineBytes / kDoors;
  state.counters["cpu_total_ms"] = cpuSeconds * 1e3;
  state.counters["cpu_per_door_ms"] = cpuSeconds * 1e3 / kDoors;
  state.counters["wall_ms"] = wallSeconds * 1e3;
  state.counters["cat_cpu_per_process_ms"] = catSeconds * 1e3 / kDoors;
  bench::ReportDesignFloor(state, list, Occurrences(firstLine, bench::kMorePrompt), "y");
}
BENCHMARK(BM_DoorsAtOnce)
    ->Arg(100)
    ->Arg(300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
