// How the door meets signals. Boards end a door whose caller hung up with
// SIGHUP, then SIGTERM, then SIGKILL a few seconds later:
//   SIGPIPE  ignored: a write to a line whose peer is gone is a lost carrier;
//   SIGHUP   held blocked and taken through a signalfd in the door's waits
//            (HangUpWatch): "every line has lost its carrier", so the run
//            ends the way a carrier loss ends it (status 8 or 192), on the
//            local line too (the board's own pty, whose caller has left);
//   SIGTERM, SIGINT, SIGQUIT  restore the terminal and the line descriptors
//            and end the process at once with status 128 + the signal
//            (143, 130, 131);
//   SIGXFSZ  left to the file layer;
//   SIGTSTP, SIGTTIN, SIGTTOU  ignored when the door has no controlling
//            terminal: nobody could ever continue a door stopped there;
//            with one, they stop the door as usual;
//   fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)  restore the
//            same and then take their default action (a core, if enabled);
//            set by the first terminal change that is recorded
//            (restore_record.h), since before it they have nothing to
//            restore.
// std::exit restores too. At the sysop's terminal Ctrl-C is a key, not a
// signal (terminal_mode.h).
#pragma once

#include <poll.h>

#include <vector>

#include "door/platform/posix/system/input_watch.h"

namespace dovian::platform::posix {

// Installs all of the above. Called once, before the terminal or any line
// is changed.
void InstallSignalHandling();

// The board's SIGHUP, seen in the door's waits. Once seen, it stays seen.
class HangUpWatch final : public InputWatch {
 public:
  HangUpWatch();
  ~HangUpWatch() override;
  HangUpWatch(const HangUpWatch&) = delete;
  HangUpWatch& operator=(const HangUpWatch&) = delete;

  // True once SIGHUP has arrived and a wait has seen it (or, without a
  // signalfd, once it is pending).
  bool Signalled();

  bool InputBuffered() override { return false; }
  void Watch(std::vector<pollfd>& fds, WaitKind kind) override;
  void Seen(const pollfd& fd) override;

 private:
  int fd_ = -1;
  bool signalled_ = false;
};

}  // namespace dovian::platform::posix
