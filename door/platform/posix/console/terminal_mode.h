// The sysop's terminal as the keyboard needs it: raw and without echo, so
// that each key arrives at once and only the door decides what is shown.
#pragma once

namespace dovian::platform::posix {

// When `fd` is a terminal, records its settings for restoring (before
// anything is changed) and switches it to the keyboard's mode: no echo, no
// line editing, no CR-to-LF translation, no XON/XOFF, Ctrl-Z no longer
// suspends. Ctrl-C is a key, character 3, as the PC's keyboard gave it
// (the line editor drops it): a sysop's stray Ctrl-C no longer ends a
// caller's session without a word in the log. Ctrl-\ still raises SIGQUIT,
// which restores the terminal and ends the door (status 131), so a sysop can
// always get out of a local test.
// Output processing is left alone, so messages on stderr keep their line
// ends. Answers the restore entry (restore_record.h) when the terminal is
// now raw, -1 otherwise.
int EnterRawMode(int fd);

}  // namespace dovian::platform::posix
