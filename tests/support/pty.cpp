/*
 * Opens a pty master and returns it with its slave's path.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace tembrel::test {

std::optional<PtyMaster> OpenPtyMaster() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return std::nullopt;
  char name[128];
  // On failure the master is closed here, as the caller gets no descriptor to close.
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return std::nullopt;
  }
  return PtyMaster{master, name};
}

}  // namespace tembrel::test
