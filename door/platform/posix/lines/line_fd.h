// Lines on descriptors the board hands down: fd:N and telnet:N (one
// descriptor both ways) and stdio (standard input and output).
//   Carrier: present from the opening until the peer hangs up (end of file,
//     reset, broken pipe, hang-up) or DTR is lowered; it never comes back.
//   DTR: lowering it hangs the line up: a socket is shut down, a terminal
//     drops its DTR signal, and a descriptor above 2 is closed (0 to 2 stay
//     open, so that nothing else of the process gets their numbers).
//     Raising it again changes nothing: the caller is gone.
//   A terminal as the line (a pty or tty handed down) is set raw at the
//     opening, so bytes pass unchanged both ways; it is put back at exit.
//   Rate and flow control: accepted, nothing changes.
//   Output: queued and handed to the kernel in runs, one call each, when
//     the door waits (line.h); output empty: every byte has been handed to
//     the kernel.
//   Flags: the descriptor's are the board's and are never changed; each
//     call is made without waiting (descriptor_io.h).
//   After a hang-up, bytes to send are taken and thrown away, as a driver
//     without a carrier would send them into nothing.
//   Telnet lines filter the protocol both ways (telnet_filter.h) and offer
//     their options when the line opens.
//   For a caller whose terminal is UTF-8 (SendUtf8) each byte sent becomes
//     its UTF-8 form first; a telnet line then doubles FFh as ever, which
//     UTF-8 never holds.
#pragma once

#include <memory>

#include "door/platform/posix/lines/line.h"

namespace dovian::platform::posix {

// A line reading `readFd` and writing `writeFd` (the same for fd:N).
std::unique_ptr<Line> MakeDescriptorLine(int readFd, int writeFd, bool telnet);

}  // namespace dovian::platform::posix
