// One of the FOSSIL driver's lines, as the driver (fossil_lines.h) sees it.
// The modem's signals are translated here, at the boundary: nothing above
// this header knows a descriptor, an ioctl or a termios flag.
//
// State model of every line:
//   Open (the driver's first initialise) takes the line over: a terminal or
//     serial device is set raw, with its earlier settings recorded and put
//     back on every way out of the process; a descriptor the board handed
//     down keeps its flags (it is moved without waiting call by call);
//   the output is a bounded queue in user space. Transmitted bytes wait
//     there and go to the kernel in runs: all that is queued in one call
//     when the door next waits or sleeps (Push, from the waits of
//     input_watch.h), and at once when the queue is full. Output empty
//     means that queue is empty;
//   the line learns of input and of a hang-up in the waits' poll (Watch and
//     Seen): a status call between two waits answers what the last look
//     found, without a system call, unless that look said input may wait
//     (a serial line asks its device for DCD on every status call);
//   a peer that hangs up (end of file, reset, broken pipe, hang-up) is a
//     lost carrier, never a killed process; it is seen by the wait or the
//     push during which it happens;
//   lowering DTR hangs the line up: a descriptor line is shut down and
//     closed, a serial line drops its DTR signal.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "door/platform/posix/system/input_watch.h"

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

// A line is also a source of the door's waits: InputBuffered when a
// received byte is waiting, its descriptors while it can still receive or
// still holds output.
class Line : public InputWatch {
 public:
  // Takes the line over when the driver is first initialised on it; later
  // calls answer the first result. On failure `problem` says why.
  virtual bool Open(std::string& problem) = 0;
  // Reports; takes waiting input when the last look said some may wait.
  virtual LineStatus Status() = 0;
  // The next received byte, if one is waiting. Never waits.
  virtual std::optional<std::uint8_t> Receive() = 0;
  // Queues `c` for sending; false when the output buffer is full and the
  // kernel takes nothing of it now.
  virtual bool Transmit(std::uint8_t c) = 0;
  // Queues the leading bytes of `bytes` that fit the output buffer as it
  // stands, each as Transmit queues it, handing nothing to the kernel;
  // answers how many. A line that cannot do so answers 0, and its bytes go
  // one Transmit at a time.
  virtual std::size_t TransmitRun(std::span<const std::uint8_t> /*bytes*/) { return 0; }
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
  // The caller's terminal is UTF-8: from now on each transmitted byte goes
  // out as LineBytes (cp437.h) makes it.
  virtual void SendUtf8() = 0;
  // While output is held: when the line last took a byte of it (or first
  // found it could take none after its queue had been empty). None while
  // nothing is held. Read without a system call.
  virtual std::optional<std::chrono::steady_clock::time_point> HeldSince() { return std::nullopt; }
};

}  // namespace dovian::platform::posix
