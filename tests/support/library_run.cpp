/*
 * Turns the ProgramExit thrown when a simulated program ends into a returned result.
 * LibraryStartup runs inside the same catch as the body.
 */
#include "tests/support/library_run.h"

namespace sim {

RunResult CatchExit(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& exit) {
    return RunResult{true, exit.status};
  }
  return RunResult{};
}

RunResult RunLibrary(SimMachine& machine, const std::function<void(dovian::Door&)>& body) {
  dovian::Door door(machine.Machine());
  return CatchExit([&] {
    door.LibraryStartup();
    body(door);
  });
}

}  // namespace sim
