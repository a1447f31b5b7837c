// The serial port through the FOSSIL driver: opening with the carrier
// recorded, the line rate, status tests, sending with carrier watch and
// time-out and local echo, receiving from the caller or the local keyboard,
// and waiting for the output to drain.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/carrier_state.h"
#include "door/delay.h"
#include "door/door_settings.h"
#include "door/error_status.h"
#include "door/local_keyboard.h"
#include "door/platform/fossil_driver.h"
#include "door/platform/text_runtime.h"

namespace dovian {

class FossilPort {
 public:
  FossilPort(platform::FossilDriver& driver, DoorSettings& settings, ErrorStatus& errors,
             CarrierState& carrier, DelayTimer& delay, LocalKeyboard& keyboard,
             platform::TextRuntime& runtime);

  // Makes `port` current and sets it up (driver check, DTR, purge, flow
  // control, no Ctrl-C checking, carrier recorded, the rate unless 0).
  // ErrorStatus: cleared, then ErrNoFossil or ErrNoCarrier.
  void FossilOpen(std::uint16_t port, std::uint16_t rate);
  // Sets the rate of the current port when it is one the driver knows.
  void SetBaud(std::uint16_t rate);
  // One status call each: carrier detect, input waiting, output buffer empty.
  bool CarrierPresent();
  bool InputReady();
  bool OutputEmpty();
  // Sends `c` with carrier watch and time-out, echoing it locally. A carrier
  // change ends the program with CarrierExitCode, or sets ErrCarrierLost.
  void SendChar(std::uint8_t c);
  // Sends `text` character by character; stops at the first error.
  void SendText(std::string_view text);
  // The next character from the caller or the local keyboard; CR with
  // ErrInputTimeout when nothing came in time.
  std::uint8_t ReceiveChar();
  // Waits until the driver's output buffer is empty, at most 300 seconds.
  void DrainOutput();
  // Empties the driver's output buffer of the current port.
  void PurgeOutput();
  // Writes `c` to the local screen through the driver.
  void EchoLocal(std::uint8_t c);

 private:
  // One driver function on the current port.
  std::uint16_t Call(platform::FossilFunction function, std::uint8_t argument);
  // True when the carrier differs from its state when the port was opened.
  bool CarrierChanged();
  // What a changed carrier does wherever it is noticed: with a carrier exit
  // code the program ends with it at once (the output still queued thrown
  // away first when `purgeFirst`), otherwise ErrCarrierLost is set for the
  // caller to see.
  void CarrierLost(bool purgeFirst);

  platform::FossilDriver& driver_;
  DoorSettings& settings_;
  ErrorStatus& errors_;
  CarrierState& carrier_;
  DelayTimer& delay_;
  LocalKeyboard& keyboard_;
  platform::TextRuntime& runtime_;
};

}  // namespace dovian
