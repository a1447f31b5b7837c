// Runs of the library on the simulated machine for the fuzz targets. The
// machine's virtual clock turns a door that would wait for ever into a
// report: a wait past the limit is a hang and aborts like a crash.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "door/door.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/library_run.h"

namespace fuzz {

// Makes a Door on `machine`, runs the start-up and `body`, and answers how
// the program ended.
//
// The machine is an old PC whose tick reads are slow: the delay calibration
// then ends within a few dozen passes instead of the 65536 that time a
// current CPU, which would cost most of every run. The library keeps its
// time-outs by counting delay steps either way.
inline sim::RunResult RunOnSim(sim::SimMachine& machine,
                               const std::function<void(dovian::Door&)>& body) {
  machine.timer.SetTickReadCost(std::chrono::milliseconds(1));
  try {
    return sim::RunLibrary(machine, body);
  } catch (const sim::WaitedTooLong& hang) {
    std::fprintf(stderr, "the door hung: %s\n", hang.what());
    std::abort();
  }
}

}  // namespace fuzz
