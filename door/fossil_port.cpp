#include "door/fossil_port.h"

#include <array>
#include <span>

namespace dovian {
namespace {

using platform::FossilFunction;

using platform::WaitEnd;
using platform::WaitFor;

constexpr std::uint64_t kMillisPerSecond = 1000;

// Flow-control bits for function 0Fh: XON/XOFF both ways and CTS/RTS.
constexpr std::uint8_t kAllFlowControl = 0xFF;
// Function 10h argument: no Ctrl-C/Ctrl-K checking, transmitter on.
constexpr std::uint8_t kNoBreakCheck = 0x00;
constexpr std::uint8_t kDtrRaise = 1;

// The rates the driver knows, by rate div 10, and their codes for bits 5-7
// of the set-rate call. The last two rows are 19200 and 38400 bit/s.
struct RateCode {
  std::uint16_t tenths;
  std::uint8_t code;
};
constexpr std::array<RateCode, 7> kRateCodes{{
    {30, 0x40},
    {120, 0x80},
    {240, 0xA0},
    {480, 0xC0},
    {960, 0xE0},
    {1920, 0x00},
    {3840, 0x20},
}};

// The deadline of a wait of `secs` seconds that starts `now`; none for 0 or
// less. (The waits used to count 10 ms steps up to secs * 100 in 32 bits: a
// count that starts at 1 never comes back to a limit of 0, and a negative
// limit only after more than a year.)
std::uint64_t DeadlineAfter(std::uint64_t now, std::int16_t secs) {
  if (secs <= 0) return platform::kNoDeadline;
  return now + static_cast<std::uint64_t>(secs) * kMillisPerSecond;
}

}  // namespace

FossilPort::FossilPort(platform::FossilDriver& driver, DoorSettings& settings, ErrorStatus& errors,
                       CarrierState& carrier, platform::EventWait& events, LocalKeyboard& keyboard,
                       runtime::TextRuntime& runtime)
    : driver_(driver),
      settings_(settings),
      errors_(errors),
      carrier_(carrier),
      events_(events),
      keyboard_(keyboard),
      runtime_(runtime) {}

std::uint16_t FossilPort::Call(platform::FossilFunction function, std::uint8_t argument) {
  return driver_.Call(function, argument, settings_.line.port);
}

void FossilPort::FossilOpen(std::uint16_t port, std::uint16_t rate) {
  errors_.Set(0);
  settings_.line.port = port;

  Call(FossilFunction::kDeinitialise, 0);
  if (Call(FossilFunction::kInitialise, 0) != platform::kFossilSignature) {
    // Nothing else is touched: the board's own settings of the port stay.
    errors_.Set(ErrNoFossil);
    return;
  }
  Call(FossilFunction::kDtr, kDtrRaise);
  PurgeOutput();
  Call(FossilFunction::kFlowControl, kAllFlowControl);
  Call(FossilFunction::kBreakCheck, kNoBreakCheck);

  carrier_.expectedCarrier = CarrierPresent();
  // Without a carrier the port is still set up completely: the door then
  // runs on the local screen and keyboard through the driver.
  if (!carrier_.expectedCarrier) errors_.SetErrorIfClear(ErrNoCarrier);
  carrier_.carrierAtOpen[port] = carrier_.expectedCarrier;

  if (rate != 0) SetBaud(rate);
}

void FossilPort::SetBaud(std::uint16_t rate) {
  const std::uint16_t tenths = rate / 10;
  for (const RateCode& entry : kRateCodes) {
    if (entry.tenths != tenths) continue;
    // AL is one byte: the rate code and the character format added.
    Call(FossilFunction::kSetRate,
         static_cast<std::uint8_t>(entry.code + settings_.characterFormat));
    return;
  }
}

bool FossilPort::CarrierPresent() {
  return (Call(FossilFunction::kStatus, 0) & platform::kStatusCarrier) != 0;
}

bool FossilPort::InputReady() {
  return (Call(FossilFunction::kStatus, 0) & platform::kStatusInputReady) != 0;
}

bool FossilPort::OutputEmpty() {
  return (Call(FossilFunction::kStatus, 0) & platform::kStatusOutputEmpty) != 0;
}

bool FossilPort::CarrierChanged() {
  return CarrierPresent() != carrier_.expectedCarrier;
}

void FossilPort::CarrierLost(bool purgeFirst) {
  if (settings_.line.carrierExitCode != 0) {
    // Noticed while draining: the bytes still queued will never be taken,
    // and the program's end must not wait for them.
    if (purgeFirst) PurgeOutput();
    runtime_.Halt(settings_.line.carrierExitCode);
  }
  errors_.Set(ErrCarrierLost);
}

WaitEnd FossilPort::WaitOnPort(WaitFor what, std::uint64_t deadline) {
  what.port = settings_.line.port;
  what.carrier = carrier_.expectedCarrier;
  what.stuckMillis = kStuckOutputMillis;
  return events_.Wait(what, deadline);
}

void FossilPort::SendChar(std::uint8_t c) {
  // A time-out of 0 makes a single attempt. A negative one is treated the
  // same: a sender that waited for ever on a stuck buffer would hang the door.
  const std::uint64_t limit =
      settings_.timeoutSecs > 0
          ? static_cast<std::uint64_t>(settings_.timeoutSecs) * kMillisPerSecond
          : 0;
  std::uint64_t deadline = platform::kNoDeadline;
  for (;;) {
    if (!settings_.line.ignoreCarrier && !CarrierPresent()) break;
    if (Call(FossilFunction::kTransmitNoWait, c) != 0) break;
    // The character is dropped: the caller takes nothing for a while.
    if (limit == 0) break;
    if (deadline == platform::kNoDeadline) deadline = events_.MonotonicMillis() + limit;
    const WaitEnd end = WaitOnPort({.outputRoom = true}, deadline);
    if (end == WaitEnd::kDeadline) break;
    if (end == WaitEnd::kStuck) {
      // The line has taken nothing for the stuck limit: nobody reads it, and
      // the run must not wait out a time-out for every byte still to come.
      errors_.Set(ErrOutputTimeout);
      break;
    }
    // Room, or the carrier: the loop looks again.
  }

  if (CarrierChanged()) {
    CarrierLost(false);
    return;
  }
  // Also when nothing was transmitted: with no carrier at opening and none
  // now, the local screen is where the output goes.
  if (settings_.line.localEcho || settings_.line.localKeyboard) EchoLocal(c);
}

bool FossilPort::SendText(std::string_view text) {
  const bool echo = settings_.line.localEcho || settings_.line.localKeyboard;
  bool seenByRun = false;
  while (!text.empty()) {
    if (errors_.Value() > 0) return false;
    // Where the carrier is there as expected, the bytes the driver takes
    // at once go in one run; a byte that must wait for room, or one the
    // carrier no longer lets go, goes alone.
    platform::RunSent sent;
    if (carrier_.expectedCarrier) {
      sent = driver_.TransmitRun(
          std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), echo,
          settings_.line.port);
    }
    if (sent.bytes == 0) {
      SendChar(static_cast<std::uint8_t>(text.front()));
      text.remove_prefix(1);
      seenByRun = false;
      continue;
    }
    text.remove_prefix(sent.bytes);
    // The look each byte's own send takes after it, made by the run for
    // its last: the carrier expected is there, or it has changed.
    if (!sent.carrier) {
      CarrierLost(false);
      return false;
    }
    seenByRun = true;
  }
  return seenByRun;
}

std::uint8_t FossilPort::ReceiveChar() {
  // Local keys end the wait with the local keyboard on, or when the door
  // runs on the local screen for want of a carrier at opening.
  const bool keysEnd = settings_.line.localKeyboard || !carrier_.expectedCarrier;
  const std::uint64_t deadline = DeadlineAfter(events_.MonotonicMillis(), settings_.timeoutSecs);
  bool expired = false;
  for (;;) {
    if (CarrierChanged()) {
      CarrierLost(false);
      return 0;
    }
    if (InputReady()) break;
    if (keysEnd && keyboard_.KeyPressed()) break;
    // A byte that came by the deadline was taken above.
    if (expired) {
      errors_.Set(ErrInputTimeout);
      return runtime::kCr;
    }
    const WaitEnd end = WaitOnPort({.input = true, .localKey = keysEnd}, deadline);
    if (end == WaitEnd::kStuck) {
      // Output held since before the wait has not moved for the stuck
      // limit: the caller reads nothing, and the read fails with it.
      errors_.Set(ErrOutputTimeout);
      return 0;
    }
    expired = end == WaitEnd::kDeadline;
  }

  std::uint8_t c = 0;
  // The keyboard is asked only where its key may be taken: with a caller
  // on the line and no local keyboard, no key is ever read here, and
  // asking would cost a look at the console for every byte received.
  const bool keyTaken =
      settings_.line.localKeyboard || (!carrier_.expectedCarrier && !settings_.line.ignoreCarrier);
  if (keyTaken && keyboard_.KeyPressed()) {
    c = keyboard_.ReadKey();
  } else if (InputReady()) {
    c = static_cast<std::uint8_t>(Call(FossilFunction::kReceiveWait, 0) & 0xFF);
  } else {
    // A local key is waiting that may not be taken, and the line is quiet:
    // the key stays in the keyboard buffer.
    errors_.Set(ErrInputTimeout);
    c = runtime::kCr;
  }
  if (!settings_.line.eightBit) c = static_cast<std::uint8_t>(c & 0x7F);
  return c;
}

void FossilPort::DrainOutput() {
  // The carrier as the last wait or push found it: no system call, so a
  // page of writes costs none. A hang-up during a page is seen at the next
  // write that finds it so, or at the next wait.
  if (CarrierChanged()) CarrierLost(true);
}

void FossilPort::PurgeOutput() {
  Call(FossilFunction::kPurgeOutput, 0);
}

void FossilPort::EchoLocal(std::uint8_t c) {
  Call(FossilFunction::kLocalWrite, c);
}

}  // namespace dovian
