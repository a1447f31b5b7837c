// The simulated machine: the whole platform as a test double, with one
// virtual clock under the timer, the keyboard and the FOSSIL lines.
//
//   sim::SimMachine m;
//   m.fossil.Port(0).SetCarrier(true);
//   m.fossil.Port(0).When("More [Y/n] : ", "n");
//   const sim::RunResult r = sim::RunLibrary(m, [](dovian::Door& door) { ... });
//   EXPECT_EQ(m.fossil.CountCalls(FossilFunction::kSetRate), 0);
#pragma once

#include "door/platform/machine.h"
#include "tests/sim/sim_clock.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_event_wait.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_fossil.h"
#include "tests/sim/sim_keyboard.h"
#include "tests/sim/sim_process.h"
#include "tests/sim/sim_standard_error.h"
#include "tests/sim/sim_timer.h"

namespace sim {

class SimMachine {
 public:
  SimMachine();
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  // The bundle the library runs on; valid while this object lives.
  dovian::platform::Machine& Machine() { return machine_; }

  // The pieces, for scripting before a run and looking after it.
  SimClock clock;
  SimTimer timer;
  SimKeyboard keyboard;
  SimConsole console;
  SimStandardError standardError;
  SimProcess process;
  SimFileSystem files;
  SimFossil fossil;
  SimEventWait events;

 private:
  dovian::platform::Machine machine_;
};

}  // namespace sim
