// The FOSSIL driver the library calls: the machine's, or, once the board
// says the caller sits at its own keyboard (DOOR.SYS "COM0:"), the local
// line, the library's own, which asks the machine's driver for nothing.
//
// The local line answers as a port without a carrier does: the driver is there,
// no carrier and no input ever, every byte taken at once, the output always
// empty, and the local screen write shown on the console. So the run goes
// on exactly as after no carrier at opening (the caller's output through
// the local echo, keys from the local keyboard, the time-outs), while no
// port is opened, nothing is said about a missing carrier, and a board
// without any driver can still run the door for its sysop.
//
// The library's waits go through here too: a wait on the local line waits
// only for what that line can bring (a local key, its deadline).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "door/platform/console.h"
#include "door/platform/event_wait.h"
#include "door/platform/fossil_driver.h"

namespace dovian {

class LocalLineDriver final : public platform::FossilDriver, public platform::EventWait {
 public:
  LocalLineDriver(platform::FossilDriver& machine, platform::Console& screen,
                  platform::EventWait& events)
      : machine_(machine), screen_(screen), events_(events) {}

  // From now on every call is answered by the local line.
  void UseLocalLine() { localLine_ = true; }
  bool OnLocalLine() const { return localLine_; }

  // The machine's driver's answer, or the local line's.
  std::uint16_t Call(platform::FossilFunction function, std::uint8_t argument,
                     std::uint16_t port) override;
  // The machine's runs; the local line, which has no carrier, has none.
  platform::RunSent TransmitRun(std::span<const std::uint8_t> bytes, bool echo,
                                std::uint16_t port) override {
    return localLine_ ? platform::RunSent{} : machine_.TransmitRun(bytes, echo, port);
  }
  // The machine's line converts; the local line is the console itself,
  // which then writes UTF-8.
  void SendUtf8(std::uint16_t port) override;
  // The machine's driver binds the board's socket: a caller handed down by
  // descriptor is on a line, never at the board's keyboard.
  bool BindTelnet(std::uint16_t port, int fd, std::string& why) override {
    return machine_.BindTelnet(port, fd, why);
  }

  std::uint64_t MonotonicMillis() override { return events_.MonotonicMillis(); }
  // The machine's wait, or on the local line a wait that a port cannot
  // end: room is always there, a carrier never is, no byte ever comes.
  platform::WaitEnd Wait(const platform::WaitFor& what, std::uint64_t deadline) override;

 private:
  platform::FossilDriver& machine_;
  platform::Console& screen_;
  platform::EventWait& events_;
  bool localLine_ = false;
};

}  // namespace dovian
