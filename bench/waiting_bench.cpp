// What a door costs while its caller thinks, and when it gives up on one
// who never answers: the door started on an fd: line with nobody typing.
// From the last byte of the date prompt at the caller's end:
//   wake_ups      how often the scheduler ran the door in the next 10 s
//                 (its threads' scheduler statistics), and cpu_fraction its
//                 CPU time over that wall time;
//   timeout_s     until the caller sees the line closed, the door having
//                 given up waiting for a key (the program's 120 s).
// The call's bytes, status and log lines are compared with the earlier
// build's (support/before.h, bench/before). The baseline runs beside the door over the
// same time: the replay program (support/replay.c) at the same prompt,
// waiting for its key in one poll with a deadline of 120 s.
// Goals: wake_ups at most 2; timeout_s from 120.0 to 120.5.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>

#include "bench/support/before.h"
#include "bench/support/bench_board.h"
#include "bench/support/conversation.h"
#include "bench/support/door_on_line.h"

namespace {

constexpr double kThinkSeconds = 10;
constexpr int kTimeoutMs = 120000;

struct Counts {
  std::optional<long> wakeUps;
  std::optional<double> cpuSeconds;
};

Counts CountsOf(bench::DoorRun& run) {
  return {run.process().WakeUpsSoFar(), run.process().CpuSecondsSoFar()};
}

void BM_WaitAtDatePrompt(benchmark::State& state) {
  bench::TempDir board;
  if (!board.ok() || !bench::WriteBoardWithList(board.path(), bench::kOldPiece)) {
    state.SkipWithError("cannot write the board");
    return;
  }
  const std::filesystem::path sent = board.path() / "PROMPT.BIN";
  for (auto _ : state) {
    // The replay needs the door's bytes up to its prompt: a first door
    // gives them.
    {
      bench::DoorRun first(board.path(), bench::OnTheLine(bench::DoorArguments()));
      if (!bench::WaitFor(first, bench::kDatePrompt, 10) ||
          !bench::WriteBytesUpToMatch(first, sent)) {
        state.SkipWithError("no date prompt");
        return;
      }
      bench::Stop(first);
    }
    std::filesystem::remove(board.path() / std::string(bench::kLogName));
    const std::vector<std::string> replayArguments = {
        "-t", std::to_string(kTimeoutMs), sent.string(),
        std::to_string(std::filesystem::file_size(sent))};
    bench::DoorRun door(board.path(), bench::OnTheLine(bench::DoorArguments()));
    bench::DoorRun replay(board.path(), bench::OnTheLine(replayArguments, bench::ReplayBinary()));
    const std::optional<double> doorPrompt = bench::WaitFor(door, bench::kDatePrompt, 10);
    const std::optional<double> replayPrompt = bench::WaitFor(replay, bench::kDatePrompt, 10);
    if (!doorPrompt || !replayPrompt) {
      state.SkipWithError("no date prompt");
      return;
    }
    const Counts doorStart = CountsOf(door);
    const Counts replayStart = CountsOf(replay);
    const double wallStart = bench::MonotonicSeconds();
    const timespec pause{static_cast<time_t>(kThinkSeconds), 0};
    ::nanosleep(&pause, nullptr);
    const Counts doorEnd = CountsOf(door);
    const Counts replayEnd = CountsOf(replay);
    const double wall = bench::MonotonicSeconds() - wallStart;
    if (!doorStart.wakeUps || !doorEnd.wakeUps || !doorStart.cpuSeconds || !doorEnd.cpuSeconds ||
        !replayStart.wakeUps || !replayEnd.wakeUps) {
      state.SkipWithError("cannot read the scheduler's statistics");
      return;
    }
    state.counters["wake_ups"] = static_cast<double>(*doorEnd.wakeUps - *doorStart.wakeUps);
    state.counters["wake_ups_baseline"] =
        static_cast<double>(*replayEnd.wakeUps - *replayStart.wakeUps);
    state.counters["cpu_fraction"] = (*doorEnd.cpuSeconds - *doorStart.cpuSeconds) / wall;

    const double guard = kTimeoutMs / 1000.0 + 30;
    const std::optional<double> doorGone = bench::WaitForLineEnd(door, guard);
    const std::optional<double> replayGone = bench::WaitForLineEnd(replay, guard);
    const std::optional<bench::DoorEnd> end = bench::Wait(door, 10);
    if (!doorGone || !replayGone || !end) {
      state.SkipWithError("the wait did not end");
      return;
    }
    state.counters["timeout_s"] = *doorGone - *doorPrompt;
    state.counters["timeout_baseline_s"] = *replayGone - *replayPrompt;
    state.counters["exit_status"] = WIFEXITED(end->waitStatus) ? WEXITSTATUS(end->waitStatus) : -1;
    // Recorded from the build that waited in 10 ms steps.
    const std::optional<std::string> difference = bench::DifferenceFromBefore(
        bench::BenchRecording("NoAnswerAtDatePrompt.line"),
        bench::RecordOf(door, *end, board.path() / std::string(bench::kLogName)), 193,
        {"+ TEMBREL John Doe: start."});
    state.counters["same_as_before"] = difference ? 0 : 1;
    if (difference) state.SetLabel(*difference);
  }
}
BENCHMARK(BM_WaitAtDatePrompt)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
