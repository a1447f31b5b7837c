// Whether the door adds any waiting of its own to a listing: the wall time
// of a listing of 200 new entries over an fd: line, against the waits the
// door's design prescribes for that very listing. Every write statement on
// the caller's line ends with a drain of at least one 10 ms step, every
// colour change is a write of its own, and every key read waits one step
// before it looks; the sum of those steps is found by running the same
// board, the same caller and the same answers on the simulated machine,
// whose clock moves only while the door waits, and reading the virtual
// time between the same two moments: the caller pressing Enter at the date
// prompt, and "Press Enter" reaching the caller.
//
// The caller answers every "More" prompt with Y as soon as it arrives, in
// both runs. same_bytes says the two runs sent the caller the same bytes.
// Goal: real_vs_prescribed at most 1.03. Also reported: the door's CPU per
// shown entry over the same interval (goal: cpu_per_entry_ms at most 0.25).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/design_steps.h"
#include "bench/support/door_run.h"
#include "door/door.h"
#include "lister/run_lister.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/run_door.h"
#include "tools/boardkit/board_files.h"

namespace {

using dovian::platform::FossilFunction;

// The interval and the bytes of one listing.
struct Listing {
  bool ok = false;
  double seconds = 0;
  int prompts = 0;
  double cpuSeconds = 0;         // the whole door process, start-up included
  double listingCpuSeconds = 0;  // the door's CPU over the interval
  std::string line;
};

// The listing on the real door, over the line.
Listing RealListing(const std::filesystem::path& board) {
  Listing listing;
  bench::DoorRun door(board, bench::DoorArguments());
  const std::optional<double> start = door.WaitFor(bench::kDatePrompt, 10);
  const std::optional<double> cpuAtStart = door.CpuSecondsSoFar();
  if (!start || !cpuAtStart || !door.Send("\r")) return listing;
  for (;;) {
    double at = 0;
    const std::optional<std::size_t> which =
        door.WaitForAny({bench::kMorePrompt, bench::kPressEnter}, 120, at);
    if (!which) return listing;
    if (*which == 0) {
      ++listing.prompts;
      if (!door.Send("Y")) return listing;
      continue;
    }
    listing.seconds = at - *start;
    // Read once "Press Enter" is there: the door then waits for the key.
    const std::optional<double> cpuAtEnd = door.CpuSecondsSoFar();
    if (!cpuAtEnd) return listing;
    listing.listingCpuSeconds = *cpuAtEnd - *cpuAtStart;
    break;
  }
  if (!door.Send("\r")) return listing;
  const std::optional<bench::DoorEnd> end = door.Wait(10);
  listing.ok = end && end->ExitedWith(0);
  if (end) listing.cpuSeconds = end->CpuSeconds();
  listing.line = door.LineText();
  return listing;
}

// The moment (virtual seconds) the driver took the last byte of `text`,
// searching the line from `from` on; moves `from` past it.
std::optional<double> TakenAt(const std::vector<std::pair<char, double>>& bytes,
                              std::string_view text, std::size_t& from) {
  std::string line;
  line.reserve(bytes.size());
  for (const auto& b : bytes) line.push_back(b.first);
  const std::size_t found = line.find(text, from);
  if (found == std::string::npos) return std::nullopt;
  from = found + text.size();
  return bytes[from - 1].second;
}

// The same listing on the simulated machine.
Listing PrescribedListing(std::span<const std::uint8_t> list, int prompts) {
  Listing listing;
  sim::SimMachine machine;
  if (!bench::PutBoard(machine.files, list)) return listing;
  sim::SimPort& port = machine.fossil.Port(0);
  port.SetCarrier(true);
  port.When(bench::kDatePrompt, "\r");
  for (int i = 0; i < prompts; ++i) port.When(bench::kMorePrompt, "Y");
  port.When(bench::kPressEnter, "\r");
  const sim::RunResult result = sim::RunDoor(
      machine, [](dovian::Door& door) { tembrel::RunLister(door, bench::DoorArguments()); });
  if (!result.exited || result.status != 0) return listing;

  std::vector<std::pair<char, double>> bytes;
  for (const sim::FossilCall& call : machine.fossil.Calls()) {
    if (call.function != FossilFunction::kTransmitNoWait || call.port != 0 || call.result == 0) {
      continue;
    }
    bytes.emplace_back(static_cast<char>(call.argument),
                       std::chrono::duration<double>(call.at).count());
  }
  std::size_t from = 0;
  const std::optional<double> start = TakenAt(bytes, bench::kDatePrompt, from);
  const std::optional<double> end = start ? TakenAt(bytes, bench::kPressEnter, from) : start;
  if (!end) return listing;
  listing.ok = true;
  listing.seconds = *end - *start;
  listing.prompts = prompts;
  listing.line = port.LineText();
  return listing;
}

void BM_ListingOverLine(benchmark::State& state) {
  bench::TempDir board;
  bench::ListFacts facts;
  const std::string list =
      bench::FileListText({.targetBytes = 1, .areas = 1, .allNew = true}, &facts);
  if (!board.ok() || !bench::WriteBoard(board.path()) ||
      !boardkit::WriteBoardFile(board.path() / std::string(bench::kListName),
                                boardkit::ToBytes(list))) {
    state.SkipWithError("cannot write the board");
    return;
  }
  Listing real;
  Listing prescribed;
  for (auto _ : state) {
    real = RealListing(board.path());
    if (!real.ok) break;
    prescribed = PrescribedListing(boardkit::ToBytes(list), real.prompts);
  }
  if (!real.ok || !prescribed.ok) {
    state.SkipWithError(real.ok ? "the simulated run failed" : "the real run failed");
    return;
  }
  state.counters["entries"] = static_cast<double>(facts.entries);
  state.counters["real_s"] = real.seconds;
  state.counters["prescribed_s"] = prescribed.seconds;
  state.counters["steps"] = prescribed.seconds / 0.010;
  state.counters["real_vs_prescribed"] = real.seconds / prescribed.seconds;
  state.counters["same_bytes"] = real.line == prescribed.line ? 1 : 0;
  state.counters["door_cpu_ms"] = real.cpuSeconds * 1e3;
  // The CPU of each shown entry, against the design's own waits for it: the
  // steps per entry, each a wake-up, priced at a bare 10 ms sleep here.
  state.counters["cpu_per_entry_ms"] =
      real.listingCpuSeconds * 1e3 / static_cast<double>(facts.entries);
  state.counters["steps_per_entry"] =
      prescribed.seconds / 0.010 / static_cast<double>(facts.entries);
  state.counters["step_cpu_us"] = bench::StepCpuSeconds() * 1e6;
}
BENCHMARK(BM_ListingOverLine)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
