// Whole runs of the library on the simulated machine: the one place that
// brings the library and the machine together, so that the machine itself
// depends on the machine interfaces alone.
#pragma once

#include <functional>

#include "door/door.h"
#include "tests/sim/sim_machine.h"

namespace sim {

// How a run ended: `exited` when the program ended through the machine's
// exit (with `status`), false when the body simply returned.
struct RunResult {
  bool exited = false;
  int status = 0;
};

// Makes a Door on the machine, runs LibraryStartup and then `body`, and
// catches the program's end. A body that returns is not an ended program:
// nothing is closed for it, and the result says exited false.
RunResult RunLibrary(SimMachine& machine, const std::function<void(dovian::Door&)>& body);

// Runs `body` (for a test that keeps its own Door) and catches the
// program's end the same way.
RunResult CatchExit(const std::function<void()>& body);

}  // namespace sim
