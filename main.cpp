// Tembrel on the real machine: the only place that knows which machine it is.
#include <string>
#include <vector>

#include "door/door.h"
#include "door/platform/posix/posix_machine.h"
#include "lister/run_lister.h"

int main(int argc, char** argv) {
  auto real = dovian::platform::posix::StartPosixMachine();
  dovian::Door door(real->machine());
  door.LibraryStartup();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  tembrel::RunLister(door, arguments);
}
