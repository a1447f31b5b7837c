// The built door as the process-level measures run it: the process tests'
// DoorRun (tests/support/door_process.h), started in the board's directory
// with FOSSIL=0=fd:3 and the caller at the other end of a socketpair on
// descriptor 3, the console on pipes nobody types on. Every byte that
// reaches the caller is kept with the moment it arrived, so a measure can
// say when a text was on the caller's screen. Times are seconds of the
// monotonic clock, the clock the door's own tick is counted from.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/launcher.h"

namespace bench {

using tembrel::test::DoorRun;
using tembrel::test::MonotonicSeconds;

// The built door (or the one TEMBREL_BENCH_DOOR names, to measure another
// build the same way), a C program that writes one byte on descriptor 3 and
// ends (the least any program started on the line can do), and the replay
// program (support/replay.c) that sends a door's bytes again, a piece for
// each key of the caller.
const std::string& DoorBinary();
const std::string& OneByteBinary();
const std::string& ReplayBinary();

// How a measure starts the door with `arguments` on the line; `binary` puts
// another program in the door's place, for a baseline run the same way.
// `lineOnStandardOutput` hands the line down as descriptor 1 as well, for a
// program such as cat that writes only there.
tembrel::test::DoorOptions OnTheLine(const std::vector<std::string>& arguments,
                                     const std::string& binary = DoorBinary(),
                                     bool lineOnStandardOutput = false);

// How a door process ended.
struct DoorEnd {
  int waitStatus = 0;
  rusage usage{};

  bool ExitedWith(int status) const;
  double CpuSeconds() const;
};

// Waits until `text` has reached the caller after the end of the last
// match; answers the moment its last byte arrived. Nothing when the
// deadline passed or the line ended first.
std::optional<double> WaitFor(DoorRun& door, std::string_view text, double timeoutSeconds);
// Waits until the door has closed its end of the line (or ended); answers
// the moment the caller saw the end.
std::optional<double> WaitForLineEnd(DoorRun& door, double timeoutSeconds);
// Waits for the door to end, and then for its end of the line to close, so
// that the caller's channel holds every byte it sent; nothing at the
// deadline.
std::optional<DoorEnd> Wait(DoorRun& door, double timeoutSeconds);
// Ends the door with SIGTERM (the board's "stop now") and reaps it.
std::optional<DoorEnd> Stop(DoorRun& door);
// The bytes that reached the caller so far; empty when the door did not
// start.
std::string LineText(const DoorRun& door);

}  // namespace bench
