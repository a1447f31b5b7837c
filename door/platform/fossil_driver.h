// The FOSSIL serial driver as the door library reaches it: one call with the
// function number (AH), its argument (AL) and the port (DX), answering AX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace dovian::platform {

// FOSSIL function numbers the library uses; no other function is ever called.
enum class FossilFunction : std::uint8_t {
  kSetRate = 0x00,         // AL: rate code + character format
  kReceiveWait = 0x02,     // AX low byte: the character
  kStatus = 0x03,          // AX: status bits below
  kInitialise = 0x04,      // AL 0; AX 1954h when a driver answers
  kDeinitialise = 0x05,    //
  kDtr = 0x06,             // AL: 1 raise, 0 lower
  kPurgeOutput = 0x09,     //
  kPurgeInput = 0x0A,      //
  kTransmitNoWait = 0x0B,  // AL: the character; AX not 0 when it was taken
  kFlowControl = 0x0F,     // AL: flow-control bits
  kBreakCheck = 0x10,      // AL: Ctrl-C/Ctrl-K checking and transmitter bits
  kLocalWrite = 0x13,      // AL: character written to the local screen
};

inline constexpr std::uint16_t kFossilSignature = 0x1954;
inline constexpr std::uint16_t kStatusOutputEmpty = 0x4000;
inline constexpr std::uint16_t kStatusInputReady = 0x0100;
inline constexpr std::uint16_t kStatusCarrier = 0x0080;

// What a run of bytes did (FossilDriver::TransmitRun).
struct RunSent {
  std::size_t bytes = 0;  // how many were transmitted
  bool carrier = false;   // the status after the last of them showed the carrier
};

// Abstract so that the real lines and the simulated caller can stand behind it.
class FossilDriver {
 public:
  virtual ~FossilDriver() = default;
  // Runs one driver function on `port` and returns AX. A port on which no
  // driver answers returns something other than 1954h to kInitialise.
  virtual std::uint16_t Call(FossilFunction function, std::uint8_t argument,
                             std::uint16_t port) = 0;
  // Transmits the leading bytes of `bytes` on `port` as each would go
  // alone: a status that shows the carrier, a transmit that takes it at
  // once, and then, while the carrier is still there and `echo` asks for
  // it, the local screen write. The run stops before a byte that finds no
  // carrier or no room in the output as it stands (the library sends that
  // one alone, waiting for room), and after a byte that left the carrier
  // gone, unechoed. A driver whose calls must each be made sends nothing
  // here; the library then sends every byte alone.
  virtual RunSent TransmitRun(std::span<const std::uint8_t> /*bytes*/, bool /*echo*/,
                              std::uint16_t /*port*/) {
    return {};
  }
  // The caller on `port` has a UTF-8 terminal (the door's option /U): from
  // now on each byte 80h-FFh transmitted on that port goes out as its code
  // page 437 character in UTF-8 (cp437.h), bytes up to 7Fh as they are; the
  // local screen write and the input are not changed. Where that port's
  // line is the console itself (the local line, standard input and output)
  // the console writes UTF-8 too.
  virtual void SendUtf8(std::uint16_t port) = 0;

  // Makes `port`, for the rest of the run, a telnet line on descriptor `fd`,
  // which the board hands down as the caller's line, whatever the driver's
  // own configuration says of the port. When `fd` is the same open file as
  // standard input or output, the console is the line: the local echo to it
  // and the console keyboard on it are dropped, so the caller gets every
  // byte once and no byte of the caller's is a local key. False, with
  // `why` saying so in a few words, when `fd` cannot be a caller's line
  // (not open, or not a connected socket, tty or pty); the port is then
  // as it was.
  virtual bool BindTelnet(std::uint16_t port, int fd, std::string& why) = 0;
};

}  // namespace dovian::platform
