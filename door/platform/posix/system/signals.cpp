#include "door/platform/posix/system/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

#include "door/platform/posix/system/restore_record.h"
#include "door/platform/posix/system/sys_calls.h"

namespace dovian::platform::posix {
namespace {

void EndOnSignal(int signal) {
  RestoreAll();
  ::_exit(128 + signal);
}

// Never runs while SIGHUP is blocked; installed so that a board's "ignore
// SIGHUP" inherited from its shell cannot make the signal vanish unseen.
void NoteHangUp(int) {}

// A door started by a board without a terminal (a daemon's child, inetd,
// a detached session) has no shell that could continue it after a stop:
// stopped, it would hold its caller's line until someone sent SIGCONT.
bool HasControllingTerminal() {
  const int tty = sys::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  sys::close(tty);
  return true;
}

void RestoreAtExit() {
  RestoreAll();
}

void Handle(int signal, void (*handler)(int), unsigned flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = static_cast<int>(flags);
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandling() {
  Handle(SIGPIPE, SIG_IGN, 0U);

  Handle(SIGHUP, NoteHangUp, 0U);
  sigset_t hangUp;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &hangUp, nullptr);

  for (const int signal : {SIGTERM, SIGINT, SIGQUIT}) Handle(signal, EndOnSignal, 0U);
  if (!HasControllingTerminal()) {
    for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) Handle(signal, SIG_IGN, 0U);
  }
  std::atexit(RestoreAtExit);
}

HangUpWatch::HangUpWatch() {
  sigset_t hangUp;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  fd_ = sys::signalfd(-1, &hangUp, SFD_NONBLOCK | SFD_CLOEXEC);
}

HangUpWatch::~HangUpWatch() {
  if (fd_ >= 0) sys::close(fd_);
}

bool HangUpWatch::Signalled() {
  if (signalled_ || fd_ >= 0) return signalled_;
  // Without a signalfd each look asks for the pending signal.
  sigset_t pending;
  sigemptyset(&pending);
  signalled_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGHUP) == 1;
  return signalled_;
}

void HangUpWatch::Watch(std::vector<pollfd>& fds, WaitKind) {
  if (fd_ >= 0 && !signalled_) fds.push_back(pollfd{fd_, POLLIN, 0});
}

void HangUpWatch::Seen(const pollfd& fd) {
  // The signal stays pending (it is not read): a second watch, or a look
  // at the pending set, still finds it.
  if ((fd.revents & POLLIN) != 0) signalled_ = true;
}

}  // namespace dovian::platform::posix
