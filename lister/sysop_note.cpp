#include "lister/sysop_note.h"

#include <cstdio>
#include <string>

namespace tembrel {

// Until the machine has a standard-error line of its own, the note goes to
// the process's standard error directly.
void SysopNote(dovian::Door& /*door*/, std::string_view text) {
  const std::string line = "Tembrel: " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tembrel
