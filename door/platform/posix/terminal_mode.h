// The sysop's terminal as the keyboard needs it: raw and without echo, so
// that each key arrives at once and only the door decides what is shown.
#pragma once

namespace dovian::platform::posix {

// When `fd` is a terminal, records its settings for restoring (before
// anything is changed) and switches it to the keyboard's mode: no echo, no
// line editing, no CR-to-LF translation, no XON/XOFF, Ctrl-Z no longer
// suspends. Ctrl-C and Ctrl-\ still raise their signals, which restore the
// terminal and end the door, so a sysop can always get out of a local test.
// Output processing is left alone, so messages on stderr keep their line
// ends. Answers the restore entry (restore_record.h) when the terminal is
// now raw, -1 otherwise.
int EnterRawMode(int fd);

}  // namespace dovian::platform::posix
