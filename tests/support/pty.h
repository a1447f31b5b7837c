// A pseudo-terminal for a test that plays the terminal: the test holds the
// master side, and the door (a keyboard, a serial line, a console) opens
// the slave by its path.
#pragma once

#include <optional>
#include <string>

namespace tembrel::test {

struct PtyMaster {
  int fd = -1;  // the master's descriptor; the caller closes it
  std::string slavePath;
};

// Opens a new pty's master side (not this process's controlling terminal)
// and unlocks its slave; nothing when the system gives none.
std::optional<PtyMaster> OpenPtyMaster();

}  // namespace tembrel::test
