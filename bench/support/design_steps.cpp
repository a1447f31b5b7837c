/*
 * Works out what a call's 10 ms waits cost in CPU time. A scripted call on a simulated machine
 * gives the number of steps, real sleeps in poll() give the CPU price of one, and their product
 * goes into the benchmark's counters.
 */
#include "bench/support/design_steps.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "bench/support/bench_board.h"
#include "door/door.h"
#include "lister/run_lister.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/run_door.h"

namespace bench {
namespace {

double ThreadCpuSeconds() {
  // This clock stands still while the thread is blocked, so a sleep counts only for the work
  // around it.
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

std::optional<double> DesignSteps(std::span<const std::uint8_t> list, int morePrompts,
                                  std::string_view moreAnswer) {
  sim::SimMachine machine;
  if (!PutBoard(machine.files, list)) return std::nullopt;
  sim::SimPort& port = machine.fossil.Port(0);
  port.SetCarrier(true);
  port.When(kDatePrompt, "\r");
  for (int i = 0; i < morePrompts; ++i) port.When(kMorePrompt, moreAnswer);
  port.When(kPressEnter, "\r");
  const sim::RunResult result =
      sim::RunDoor(machine, [](dovian::Door& door) { tembrel::RunLister(door, DoorArguments()); });
  if (!result.exited || result.status != 0) return std::nullopt;
  // Simulated sleep becomes steps: 1250 ms asleep gives 125.
  return static_cast<double>(machine.timer.SleptMillis()) / 10.0;
}

double StepCpuSeconds(int rounds) {
  constexpr int kSleeps = 50;
  std::vector<double> perStep;
  for (int r = 0; r < rounds; ++r) {
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < kSleeps; ++i) ::poll(nullptr, 0, 10);
    perStep.push_back((ThreadCpuSeconds() - start) / kSleeps);
  }
  // The middle of the sorted rounds, index 2 of 5, keeps one disturbed round out of the result;
  // `rounds` must be at least 1.
  std::sort(perStep.begin(), perStep.end());
  return perStep[perStep.size() / 2];
}

bool ReportDesignFloor(benchmark::State& state, std::span<const std::uint8_t> list, int morePrompts,
                       std::string_view moreAnswer) {
  const std::optional<double> steps = DesignSteps(list, morePrompts, moreAnswer);
  if (!steps) {
    state.SkipWithError("the simulated call failed");
    return false;
  }
  const double stepCpu = StepCpuSeconds();
  state.counters["steps"] = *steps;
  state.counters["step_cpu_us"] = stepCpu * 1e6;
  // Seconds become milliseconds: 400 steps at 5 microseconds each give 2 ms.
  state.counters["design_floor_ms"] = *steps * stepCpu * 1e3;
  return true;
}

}  // namespace bench
