#include "door/local_line_driver.h"

#include <span>

namespace dovian {

using platform::FossilFunction;

std::uint16_t LocalLineDriver::Call(FossilFunction function, std::uint8_t argument,
                                    std::uint16_t port) {
  if (!localLine_) return machine_.Call(function, argument, port);
  switch (function) {
    case FossilFunction::kInitialise:
      return platform::kFossilSignature;
    case FossilFunction::kStatus:
    case FossilFunction::kSetRate:
      // No carrier, no input, and nothing left to send.
      return platform::kStatusOutputEmpty;
    case FossilFunction::kTransmitNoWait:
      // Taken, and gone: nobody is on a line that does not exist.
      return 1;
    case FossilFunction::kLocalWrite:
      screen_.Write(std::span<const std::uint8_t>(&argument, 1));
      return 0;
    case FossilFunction::kReceiveWait:
    case FossilFunction::kDeinitialise:
    case FossilFunction::kDtr:
    case FossilFunction::kPurgeOutput:
    case FossilFunction::kPurgeInput:
    case FossilFunction::kFlowControl:
    case FossilFunction::kBreakCheck:
      return 0;
  }
  return 0;
}

platform::WaitEnd LocalLineDriver::Wait(const platform::WaitFor& what, std::uint64_t deadline) {
  if (!localLine_) return events_.Wait(what, deadline);
  if (what.outputRoom) return platform::WaitEnd::kReady;
  if (what.carrier.value_or(false)) return platform::WaitEnd::kCarrier;
  // Asking the machine about its port would hear of a line this run does
  // not use: its bytes or its caller's hang-up would end every wait at once.
  return events_.Wait({.localKey = what.localKey}, deadline);
}

void LocalLineDriver::SendUtf8(std::uint16_t port) {
  if (localLine_) {
    screen_.ShowUtf8();
  } else {
    machine_.SendUtf8(port);
  }
}

}  // namespace dovian
