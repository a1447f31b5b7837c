#include "door/platform/posix/console/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include "door/platform/posix/system/restore_record.h"
#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/system_call.h"

namespace dovian::platform::posix {

int EnterRawMode(int fd) {
  termios original{};
  if (sys::isatty(fd) == 0 || sys::tcgetattr(fd, &original) != 0) return -1;
  // The way back is known before the first change.
  const int entry = RecordTerminal(fd, original);
  if (entry < 0) return -1;

  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  // A stopped door would leave the terminal raw under the sysop's shell.
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  // Ctrl-C reaches the door as a key (terminal_mode.h says why).
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (RetryOnEintr([&] { return sys::tcsetattr(fd, TCSAFLUSH, &raw); }) != 0) {
    ForgetEntry(entry);
    return -1;
  }
  return entry;
}

}  // namespace dovian::platform::posix
