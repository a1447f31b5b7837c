// What the door changed on terminals it shares with others (the sysop's
// terminal, a pty or serial line), kept so that every way out can put it
// back: normal exit, std::exit, SIGTERM/SIGINT/SIGQUIT and fatal signals.
// File status flags are never changed (descriptor_io.h), so nothing of
// them needs putting back, and a SIGKILL cannot leave them wrong.
//
// This is the process's one piece of mutable static state. It has to be: a
// signal handler can reach nothing else. Entries are written completely
// before they are published, and RestoreAll is async-signal-safe.
#pragma once

#include <termios.h>

namespace dovian::platform::posix {

// Records the terminal settings `settings` of `fd` to be put back. Answers
// the entry's number, or -1 when the record is full. The first record also
// sets the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) to put
// every entry back before they take their default action.
int RecordTerminal(int fd, const termios& settings);
// Puts entry `entry` back now and forgets it; -1 is ignored.
void RestoreEntry(int entry);
// Forgets entry `entry` without touching its descriptor (one that was
// closed); -1 is ignored.
void ForgetEntry(int entry);
// Puts every recorded entry back, newest first, so that two entries for one
// shared terminal end with the oldest state. Safe in a signal handler.
void RestoreAll();

}  // namespace dovian::platform::posix
