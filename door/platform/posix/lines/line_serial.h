// A serial device named by its path, opened raw with termios. The settings
// it had are recorded at the opening and put back on every way out.
//   Carrier: the DCD signal. A device without modem lines (a pty) counts as
//     always having a carrier, until its other side is closed.
//   DTR: the DTR signal, raised at the opening and when asked, dropped
//     when lowered (a modem hangs up on it).
//   Rate: the FOSSIL rate codes become termios speeds, the character
//     format becomes data bits, stop bits and parity.
//   Flow control: RTS/CTS and XON/XOFF (each direction) as asked.
//   Output: queued here and written in runs when the door waits (line.h).
//   Output empty: nothing queued here and the device's output queue empty.
#pragma once

#include <memory>
#include <string>

#include "door/platform/posix/lines/line.h"

namespace dovian::platform::posix {

std::unique_ptr<Line> MakeSerialLine(std::string path);

}  // namespace dovian::platform::posix
