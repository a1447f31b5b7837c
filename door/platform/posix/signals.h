// How the door meets signals. Boards end a door whose caller hung up with
// SIGHUP, then SIGTERM, then SIGKILL a few seconds later:
//   SIGPIPE  ignored: a write to a line whose peer is gone is a lost carrier;
//   SIGHUP   held pending and read as "every line has lost its carrier", so
//            the run ends the way a carrier loss ends it;
//   SIGTERM, SIGINT, SIGQUIT  restore the terminal and the line descriptors
//            and end the process at once with status 128 + the signal;
//   fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)  restore the
//            same and then take their default action (a core, if enabled).
// std::exit restores too.
#pragma once

namespace dovian::platform::posix {

// Installs all of the above. Called once, before the terminal or any line
// is changed.
void InstallSignalHandling();

// True once SIGHUP has arrived. It is held blocked, so it stays pending and
// the answer never goes back to false.
bool HangUpSignalled();

}  // namespace dovian::platform::posix
