// The end of the program.
#pragma once

namespace dovian::platform {

class Process {
 public:
  virtual ~Process() = default;
  // Ends the program with `status` as its exit status, after the runtime has
  // closed its standard streams. Never returns: the real machine restores
  // the console and exits, the simulated one unwinds to the test.
  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace dovian::platform
