#include "lister/run_lister.h"

namespace tembrel {

// Placeholder until the program lands: ends at once.
void RunLister(dovian::Door& door, std::span<const std::string> /*arguments*/) {
  door.runtime.Halt(0);
}

}  // namespace tembrel
