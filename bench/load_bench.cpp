// What many nodes cost the machine: the built door started 100 and 300
// times at once, each on its own copy of the board with its own caller over
// a socketpair (FOSSIL=0=fd:3), every caller taking the offered date, going
// on at each "More" and pressing Enter at the end (three areas of 20 new
// entries, three pages). Reported: the CPU all the doors used together
// (user and system, the kernel's count taken as each process ends), per
// door, and the wall time from the first start to the last end. The
// baseline, in the same run: as many replay programs at once
// (support/replay.c), each with its own caller answering the same way,
// each sending the bytes one door sent with one write for each key; CPU
// per process. Goal: cpu_per_door_ms at most 5.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/conversation.h"
#include "bench/support/door_on_line.h"

namespace {

struct Node {
  bench::TempDir board;
  std::unique_ptr<bench::DoorRun> door;
  bench::Conversation call;
  std::optional<bench::DoorEnd> end;
};

// One caller: answers every prompt as soon as it comes, until the end.
void Call(Node& node) {
  node.call = bench::Converse(*node.door, bench::YesAtMore("y"), 60);
  if (node.call.ok) node.end = bench::Wait(*node.door, 30);
}

// `nodes` all started at once with `binary` and `arguments`, each with its
// caller; answers the CPU seconds of all of them, the wall time from the
// first start to the last end, and the line bytes, or nothing when one did
// not end normally (`failure` then says why).
struct AtOnce {
  double cpuSeconds = 0;
  double wallSeconds = 0;
  double lineBytes = 0;
};

std::optional<AtOnce> RunAtOnce(std::vector<std::unique_ptr<Node>>& nodes,
                                const std::string& binary,
                                const std::vector<std::string>& arguments, std::string& failure) {
  AtOnce result;
  const double start = bench::MonotonicSeconds();
  for (auto& node : nodes) {
    node->end.reset();
    node->door =
        std::make_unique<bench::DoorRun>(node->board.path(), bench::OnTheLine(arguments, binary));
  }
  std::vector<std::thread> callers;
  callers.reserve(nodes.size());
  for (auto& node : nodes) callers.emplace_back(Call, std::ref(*node));
  for (std::thread& t : callers) t.join();
  result.wallSeconds = bench::MonotonicSeconds() - start;
  for (auto& node : nodes) {
    if (!node->end || !node->end->ExitedWith(0)) {
      failure = "a process did not end normally: " + node->door->Transcript();
      return std::nullopt;
    }
    result.cpuSeconds += node->end->CpuSeconds();
    result.lineBytes += static_cast<double>(bench::LineText(*node->door).size());
  }
  return result;
}

void BM_DoorsAtOnce(benchmark::State& state) {
  const int kDoors = static_cast<int>(state.range(0));
  std::optional<AtOnce> doors;
  std::optional<AtOnce> replays;
  bool sameBytes = true;
  for (auto _ : state) {
    std::vector<std::unique_ptr<Node>> nodes;
    for (int i = 0; i < kDoors; ++i) {
      auto node = std::make_unique<Node>();
      if (!node->board.ok() || !bench::WriteBoardWithList(node->board.path(), bench::NodeList())) {
        state.SkipWithError("cannot write a board");
        return;
      }
      nodes.push_back(std::move(node));
    }
    std::string failure;
    doors = RunAtOnce(nodes, bench::DoorBinary(), bench::DoorArguments(), failure);
    if (!doors) {
      state.SkipWithError(failure.c_str());
      return;
    }
    const std::string line = bench::LineText(*nodes.front()->door);
    for (auto& node : nodes) sameBytes = sameBytes && bench::LineText(*node->door) == line;
    const std::filesystem::path sent = nodes.front()->board.path() / "SENT.BIN";
    if (!bench::WriteBytes(sent, line)) {
      state.SkipWithError("cannot write the baseline's bytes");
      return;
    }
    replays = RunAtOnce(nodes, bench::ReplayBinary(),
                        bench::ReplayArguments(sent, nodes.front()->call), failure);
    if (!replays) {
      state.SkipWithError(failure.c_str());
      return;
    }
    for (auto& node : nodes) sameBytes = sameBytes && bench::LineText(*node->door) == line;
  }
  state.counters["doors"] = kDoors;
  state.counters["line_bytes_per_door"] = doors->lineBytes / kDoors;
  state.counters["cpu_total_ms"] = doors->cpuSeconds * 1e3;
  state.counters["cpu_per_door_ms"] = doors->cpuSeconds * 1e3 / kDoors;
  state.counters["wall_ms"] = doors->wallSeconds * 1e3;
  state.counters["baseline_cpu_per_process_ms"] = replays->cpuSeconds * 1e3 / kDoors;
  state.counters["baseline_wall_ms"] = replays->wallSeconds * 1e3;
  state.counters["same_bytes"] = sameBytes ? 1 : 0;
}
BENCHMARK(BM_DoorsAtOnce)
    ->Arg(100)
    ->Arg(300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
