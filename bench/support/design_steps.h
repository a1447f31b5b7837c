// What the design itself asks of the machine for a call, as a floor for the
// process-level measures: the 10 ms steps the door waits (every write
// statement drains at least one, every key read waits one first), counted
// on the simulated machine, and what one such step costs this machine when
// a program does nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <benchmark/benchmark.h>

namespace bench {

// The 10 ms steps of a whole call on the bench board (bench_board.h) with
// `list`, the caller pressing Enter at the date prompt and at "Press
// Enter" and `moreAnswer` at each of `morePrompts` "More" prompts.
// Nothing when the simulated run did not end normally.
std::optional<double> DesignSteps(std::span<const std::uint8_t> list, int morePrompts,
                                  std::string_view moreAnswer);

// The CPU seconds (user and system) of one 10 ms sleep in poll(), as this
// machine charges a program that only sleeps: the median of `rounds`
// rounds of 50 sleeps, on this thread.
double StepCpuSeconds(int rounds = 5);

// Sets the counters `steps`, `step_cpu_us` and `design_floor_ms` of a
// call's measure from DesignSteps and StepCpuSeconds: the CPU the design's
// own steps cost here. False, with the measure marked failed, when the
// simulated call did not end normally.
bool ReportDesignFloor(benchmark::State& state, std::span<const std::uint8_t> list, int morePrompts,
                       std::string_view moreAnswer);

}  // namespace bench
