#include "door/platform/posix/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include "door/platform/posix/restore_record.h"
#include "door/platform/posix/system_call.h"

namespace dovian::platform::posix {

bool EnterRawMode(int fd) {
  termios original{};
  if (::isatty(fd) == 0 || ::tcgetattr(fd, &original) != 0) return false;
  // The way back is known before the first change.
  if (RecordTerminal(fd, original) < 0) return false;

  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  // A stopped door would leave the terminal raw under the sysop's shell.
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return RetryOnEintr([&] { return ::tcsetattr(fd, TCSAFLUSH, &raw); }) == 0;
}

}  // namespace dovian::platform::posix
