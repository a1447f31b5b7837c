#include "tests/sim/sim_machine.h"

namespace sim {

SimMachine::SimMachine()
    : timer(clock), keyboard(clock), files(&clock), fossil(clock), machine_{fossil,  keyboard,
                                                                            timer,   files,
                                                                            console, standardError,
                                                                            process} {}

}  // namespace sim
