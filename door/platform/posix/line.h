// One of the FOSSIL driver's lines, as the driver (fossil_lines.h) sees it.
// The modem's signals are translated here, at the boundary: nothing above
// this header knows a descriptor, an ioctl or a termios flag.
//
// State model of every line:
//   Open (the driver's first initialise) takes the line over: descriptors
//     are made non-blocking and a serial device is set raw, each with its
//     earlier state recorded and put back on every way out of the process;
//   the output is a bounded queue in user space, handed to the kernel as it
//     accepts bytes (every status and transmit call pushes what it can);
//   a peer that hangs up (end of file, reset, broken pipe, hang-up) is a
//     lost carrier, never a killed process;
//   lowering DTR hangs the line up: a descriptor line is shut down and
//     closed, a serial line drops its DTR signal.
#pragma once

#include <poll.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/platform/posix/input_watch.h"

namespace dovian::platform::posix {

// The size of each line's output and input buffer.
inline constexpr std::size_t kLineBufferBytes = 4096;

// What a status call reports, before it becomes the FOSSIL's status word.
struct LineStatus {
  bool carrier = false;
  bool inputReady = false;
  bool outputEmpty = true;  // every byte has left the driver (and the device)
  bool outputRoom = true;   // a transmit would be taken now
};

// A line is also an input source for the idle wait: InputBuffered when a
// received byte is waiting, its descriptors while it can still receive.
class Line : public InputWatch {
 public:
  // Takes the line over when the driver is first initialised on it; later
  // calls answer the first result. On failure `problem` says why.
  virtual bool Open(std::string& problem) = 0;
  // Pushes queued output, takes waiting input, and reports.
  virtual LineStatus Status() = 0;
  // The next received byte, if one is waiting. Never waits.
  virtual std::optional<std::uint8_t> Receive() = 0;
  // Queues `c` for sending; false when the output buffer is full.
  virtual bool Transmit(std::uint8_t c) = 0;
  // Raises or lowers DTR.
  virtual void SetDtr(bool raised) = 0;
  // The FOSSIL set-rate argument: rate code in bits 5-7, character format
  // in bits 0-4.
  virtual void SetRate(std::uint8_t argument) = 0;
  // The FOSSIL flow-control bits: 01h XON/XOFF on sending, 02h RTS/CTS,
  // 08h XON/XOFF on receiving.
  virtual void SetFlowControl(std::uint8_t bits) = 0;
  virtual void PurgeInput() = 0;
  virtual void PurgeOutput() = 0;
};

}  // namespace dovian::platform::posix
