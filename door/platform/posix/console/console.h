// The console: standard output for the door's local texts and standard
// input for its local line reads.
//
// Output goes to the local screen (console_screen.h), which never holds the
// door up and shows code page 437 on a UTF-8 terminal. Input: on a terminal (raw mode) a small line
// editor with echo (Backspace, Enter gives CR LF); otherwise the bytes that are there; 0 at the end
// of the input, and always when standard input is the caller's line.
#pragma once

#include <memory>

#include "door/platform/console.h"
#include "door/platform/posix/console/console_input.h"
#include "door/platform/posix/console/console_screen.h"
#include "door/platform/posix/console/keyboard.h"

namespace dovian::platform::posix {

// Whether a locale given by the usual variables (each may be null) uses
// UTF-8: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty
// decides, as the C library would decide.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

// The console writing to `screen` (standard output) and reading `input`.
std::unique_ptr<Console> MakePosixConsole(LocalScreen& screen, ConsoleInput& input,
                                          PosixKeyboard& keyboard);

}  // namespace dovian::platform::posix
