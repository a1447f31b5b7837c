/*
 * Records the exit before throwing, since nothing after the throw runs.
 */
#include "tests/sim/sim_process.h"

namespace sim {

void SimProcess::Exit(int status) {
  exitStatus_ = status;
  ++exits_;
  throw ProgramExit(status);
}

}  // namespace sim
