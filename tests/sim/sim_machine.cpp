/*
 * Builds the simulated pieces on one clock and bundles them; their declaration order matters,
 * since later members take references to earlier ones.
 */
#include "tests/sim/sim_machine.h"

namespace sim {

SimMachine::SimMachine()
    : timer(clock),
      keyboard(clock),
      files(&clock),
      fossil(clock),
      events(clock, fossil, keyboard),
      machine_{fossil, keyboard, timer, files, console, standardError, process, events} {}

}  // namespace sim
