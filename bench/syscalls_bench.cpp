// How many system calls the door makes for each byte it sends its caller:
// a whole call on the 40-entry board of whole_run_bench.cpp (Enter at every
// prompt) on an fd: line, the door run under `strace -f -c`, start-up and
// end included. The baseline, in the same run and traced the same way: the
// replay program (support/replay.c) sending the same bytes with one write
// for each of the same caller's keys. Goal: calls_per_byte at most 0.02.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/conversation.h"
#include "bench/support/door_on_line.h"

namespace {

constexpr const char* kStrace = "/usr/bin/strace";
// The calls of each kind from strace's summary, "total" among them.
std::map<std::string, double> ReadSummary(const std::filesystem::path& path) {
  std::map<std::string, double> calls;
  std::ifstream in(path);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream fields(row);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // % time, seconds, usecs/call, calls, [errors,] name
    if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos) {
      continue;
    }
    calls[words.back()] = std::stod(words[3]);
  }
  return calls;
}

struct TracedCall {
  bool ok = false;
  std::string line;
  bench::Conversation call;
  std::map<std::string, double> calls;
};

// `binary` with `arguments` under strace, its summary in `summary`.
TracedCall Traced(const std::filesystem::path& board, const std::string& binary,
                  const std::vector<std::string>& arguments, const std::string& summaryName) {
  TracedCall traced;
  const std::filesystem::path summary = board / summaryName;
  std::vector<std::string> strace{"-f", "-c", "-o", summary.string(), binary};
  strace.insert(strace.end(), arguments.begin(), arguments.end());
  bench::DoorRun door(board, bench::OnTheLine(strace, kStrace));
  traced.call = bench::Converse(door, bench::EnterEverywhere(), 60);
  const std::optional<bench::DoorEnd> end = bench::Wait(door, 30);
  traced.ok = traced.call.ok && end && end->ExitedWith(0);
  traced.line = bench::LineText(door);
  traced.calls = ReadSummary(summary);
  traced.ok = traced.ok && traced.calls.count("total") != 0;
  return traced;
}

void BM_SyscallsPerByte(benchmark::State& state) {
  if (!std::filesystem::exists(kStrace)) {
    state.SkipWithError("strace is not installed (tools/install-deps.sh)");
    return;
  }
  bench::TempDir board;
  if (!board.ok() || !bench::WriteBoardWithList(board.path(), bench::FortyEntryList())) {
    state.SkipWithError("cannot write the board");
    return;
  }
  const std::filesystem::path sent = board.path() / "SENT.BIN";
  TracedCall real;
  TracedCall replay;
  for (auto _ : state) {
    real = Traced(board.path(), bench::DoorBinary(), bench::DoorArguments(), "door.strace");
    if (!real.ok || !bench::WriteBytes(sent, real.line)) break;
    replay = Traced(board.path(), bench::ReplayBinary(), bench::ReplayArguments(sent, real.call),
                    "replay.strace");
  }
  if (!real.ok || !replay.ok) {
    state.SkipWithError(real.ok ? "the replay or its trace failed"
                                : "the call or its trace failed");
    return;
  }
  const auto bytes = static_cast<double>(real.line.size());
  auto per = [&](const TracedCall& traced, std::initializer_list<const char*> names) {
    double n = 0;
    for (const char* name : names) n += traced.calls.count(name) ? traced.calls.at(name) : 0;
    return n / bytes;
  };
  state.counters["line_bytes"] = bytes;
  state.counters["calls_per_byte"] = per(real, {"total"});
  state.counters["calls"] = per(real, {"total"}) * bytes;
  state.counters["write_per_byte"] = per(real, {"sendto", "send", "sendmsg", "write", "writev"});
  state.counters["wait_per_byte"] =
      per(real, {"poll", "ppoll", "epoll_wait", "epoll_pwait", "select", "pselect6"});
  state.counters["sleep_per_byte"] = per(real, {"clock_nanosleep", "nanosleep"});
  state.counters["baseline_per_byte"] = per(replay, {"total"});
  state.counters["baseline_calls"] = per(replay, {"total"}) * bytes;
  state.counters["same_bytes"] = replay.line == real.line ? 1 : 0;
}
BENCHMARK(BM_SyscallsPerByte)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
