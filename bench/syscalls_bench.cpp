// How many system calls the door makes for each byte it sends its caller:
// the sample board's whole call (examples/board, Enter at every prompt) on
// an fd: line, the door run under `strace -f -c`, against what the design
// itself asks for: every 10 ms step of waiting is one sleep, and each step
// may hand the kernel what is queued (one send) and look at the line (one
// poll). The steps are counted on the simulated machine, whose clock moves
// only while the door waits, with the same board and the same answers:
// baseline_per_byte is three calls a step over the bytes sent. Both runs
// must send the same bytes. Goal: calls_per_byte at most 0.25.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/door_run.h"
#include "door/door.h"
#include "lister/run_lister.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/run_door.h"

namespace {

constexpr const char* kStrace = "/usr/bin/strace";
const std::vector<std::string> kSampleFiles = {"BBS.PRM", "FILES.LST", "LastUs00.DAT",
                                               "LastUser.BBS"};

std::vector<std::string> SampleArguments() {
  return {"FILES.LST", "TEMBREL.LOG"};
}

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

struct RealCall {
  bool ok = false;
  std::string line;
  int prompts = 0;  // "More" prompts answered
  std::map<std::string, double> calls;
};

RealCall TracedCall(const std::filesystem::path& board) {
  RealCall call;
  const std::filesystem::path summary = board / "strace.txt";
  std::vector<std::string> arguments{"-f", "-c", "-o", summary.string(), bench::DoorBinary()};
  for (const std::string& a : SampleArguments()) arguments.push_back(a);
  bench::DoorRun door(board, arguments, kStrace);
  double at = 0;
  for (;;) {
    const std::optional<std::size_t> which =
        door.WaitForAny({bench::kDatePrompt, bench::kMorePrompt, bench::kPressEnter}, 60, at);
    if (!which || !door.Send("\r")) return call;
    if (*which == 1) ++call.prompts;
    if (*which == 2) break;
  }
  const std::optional<bench::DoorEnd> end = door.Wait(30);
  call.ok = end && end->ExitedWith(0);
  call.line = door.LineText();
  call.calls = ReadSummary(summary);
  return call;
}

// The same call on the simulated machine: its bytes and its 10 ms steps.
std::optional<std::pair<std::string, double>> SimulatedCall(const std::filesystem::path& board,
                                                            int prompts) {
  sim::SimMachine machine;
  for (const std::string& name : kSampleFiles) {
    std::ifstream in(board / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    machine.files.PutFile(name, bytes);
  }
  sim::SimPort& port = machine.fossil.Port(0);
  port.SetCarrier(true);
  port.When(bench::kDatePrompt, "\r");
  for (int i = 0; i < prompts; ++i) port.When(bench::kMorePrompt, "\r");
  port.When(bench::kPressEnter, "\r");
  const sim::RunResult result = sim::RunDoor(
      machine, [](dovian::Door& door) { tembrel::RunLister(door, SampleArguments()); });
  if (!result.exited || result.status != 0) return std::nullopt;
  return std::pair{port.LineText(), static_cast<double>(machine.timer.SleptMillis()) / 10.0};
}

void BM_SyscallsPerByte(benchmark::State& state) {
  if (!std::filesystem::exists(kStrace)) {
    state.SkipWithError("strace is not installed (tools/install-deps.sh)");
    return;
  }
  bench::TempDir board;
  std::error_code error;
  for (const std::string& name : kSampleFiles) {
    std::filesystem::copy_file(std::filesystem::path(TEMBREL_SAMPLE_BOARD) / name,
                               board.path() / name, error);
  }
  if (!board.ok() || error) {
    state.SkipWithError("cannot copy the sample board");
    return;
  }
  RealCall real;
  std::optional<std::pair<std::string, double>> simulated;
  for (auto _ : state) {
    real = TracedCall(board.path());
    if (real.ok) simulated = SimulatedCall(board.path(), real.prompts);
  }
  if (!real.ok || !simulated || real.calls.count("total") == 0) {
    state.SkipWithError(real.ok ? "the simulated call or the trace failed" : "the call failed");
    return;
  }
  const auto bytes = static_cast<double>(real.line.size());
  auto per = [&](std::initializer_list<const char*> names) {
    double n = 0;
    for (const char* name : names) n += real.calls.count(name) ? real.calls[name] : 0;
    return n / bytes;
  };
  state.counters["line_bytes"] = bytes;
  state.counters["calls_per_byte"] = per({"total"});
  state.counters["send_per_byte"] = per({"sendto", "send", "sendmsg"});
  state.counters["poll_per_byte"] = per({"poll", "ppoll"});
  state.counters["sigpending_per_byte"] = per({"rt_sigpending"});
  state.counters["write_per_byte"] = per({"write", "writev"});
  state.counters["sleep_per_byte"] = per({"clock_nanosleep", "nanosleep"});
  state.counters["steps"] = simulated->second;
  state.counters["baseline_per_byte"] = 3 * simulated->second / bytes;
  state.counters["same_bytes"] = real.line == simulated->first ? 1 : 0;
}
BENCHMARK(BM_SyscallsPerByte)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
