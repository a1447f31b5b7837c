// The serial port through the FOSSIL driver: opening with the carrier
// recorded, the line rate, status tests, sending with carrier watch and
// time-out and local echo, receiving from the caller or the local keyboard,
// and the drain that ends each write.
//
// Every wait here is one wait for an event (platform/event_wait.h) with one
// deadline: a byte or a key, room in the output, a change of the carrier,
// output that has stood still for the stuck limit. Sent bytes wait in the
// driver's queue and go to the line at the next wait, when the queue is
// full, and at the end of the run; the drain counts them as sent.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/carrier_state.h"
#include "door/door_settings.h"
#include "door/error_status.h"
#include "door/local_keyboard.h"
#include "door/platform/event_wait.h"
#include "door/platform/fossil_driver.h"
#include "door/runtime/text_runtime.h"

namespace dovian {

// How long the line may take nothing of the output it holds before the
// output counts as stuck (ErrOutputTimeout), whatever TimeoutSecs says.
inline constexpr std::uint32_t kStuckOutputMillis = 300'000;

class FossilPort {
 public:
  FossilPort(platform::FossilDriver& driver, DoorSettings& settings, ErrorStatus& errors,
             CarrierState& carrier, platform::EventWait& events, LocalKeyboard& keyboard,
             runtime::TextRuntime& runtime);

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
  // While the driver's buffer is full it waits for room, at most TimeoutSecs,
  // and then drops `c`; output the line has taken nothing of for the stuck
  // limit drops it at once and sets ErrOutputTimeout.
  void SendChar(std::uint8_t c);
  // Sends `text` as SendChar sends each character, stopping at the first
  // error; the characters the driver takes at once go as one run. Answers
  // whether the text ended with a run that found the carrier as expected:
  // a drain right after it would look at the same carrier again.
  bool SendText(std::string_view text);
  // The next character from the caller or the local keyboard, waiting for
  // it once, at most TimeoutSecs from the call (no limit when it is 0 or
  // less); CR with ErrInputTimeout when nothing came in time, 0 with
  // ErrOutputTimeout when the output held meanwhile stood still for the
  // stuck limit.
  std::uint8_t ReceiveChar();
  // The end of every write: the bytes handed to the driver count as sent
  // (they leave at the next wait); only the carrier watch runs, on the
  // carrier as the driver already knows it. Never waits.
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
  // One wait on the current port for `what` besides the carrier, which
  // always ends it when it is not the one expected, and the stuck output.
  platform::WaitEnd WaitOnPort(platform::WaitFor what, std::uint64_t deadline);

  platform::FossilDriver& driver_;
  DoorSettings& settings_;
  ErrorStatus& errors_;
  CarrierState& carrier_;
  platform::EventWait& events_;
  LocalKeyboard& keyboard_;
  runtime::TextRuntime& runtime_;
};

}  // namespace dovian
