#include "door/fossil_port.h"

#include <array>

namespace dovian {
namespace {

using platform::FossilFunction;

// Every wait is made of steps of this many milliseconds.
constexpr std::uint16_t kStepMillis = 10;
// Steps per second of TimeoutSecs.
constexpr std::int32_t kStepsPerSecond = 100;
// DrainOutput waits at most this many steps, whatever TimeoutSecs says.
constexpr std::uint32_t kDrainSteps = 30000;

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

// The number of 10 ms steps a wait of `secs` seconds takes, in the 32-bit
// count the wait loops compare against.
std::uint32_t StepLimit(std::int16_t secs) {
  return static_cast<std::uint32_t>(std::int32_t{secs} * kStepsPerSecond);
}

}  // namespace

FossilPort::FossilPort(platform::FossilDriver& driver, DoorSettings& settings, ErrorStatus& errors,
                       CarrierState& carrier, DelayTimer& delay, LocalKeyboard& keyboard,
                       platform::TextRuntime& runtime)
    : driver_(driver),
      settings_(settings),
      errors_(errors),
      carrier_(carrier),
      delay_(delay),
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

void FossilPort::SendChar(std::uint8_t c) {
  // A time-out of 0 makes a single attempt. A negative one is treated the
  // same: a sender that waited for ever on a stuck buffer would hang the door.
  const std::int32_t limit = std::int32_t{settings_.timeoutSecs} * kStepsPerSecond;
  std::int32_t attempts = 0;
  for (;;) {
    if (!settings_.line.ignoreCarrier && !CarrierPresent()) break;
    if (Call(FossilFunction::kTransmitNoWait, c) != 0) break;
    // The character is dropped; DrainOutput reports the stuck output.
    if (attempts >= limit) break;
    delay_.Delay(kStepMillis);
    ++attempts;
  }

  if (CarrierChanged()) {
    CarrierLost(false);
    return;
  }
  // Also when nothing was transmitted: with no carrier at opening and none
  // now, the local screen is where the output goes.
  if (settings_.line.localEcho || settings_.line.localKeyboard) EchoLocal(c);
}

void FossilPort::SendText(std::string_view text) {
  for (const char ch : text) {
    if (errors_.Value() > 0) return;
    SendChar(static_cast<std::uint8_t>(ch));
  }
}

std::uint8_t FossilPort::ReceiveChar() {
  // The count wraps like the 32-bit count it stands for: a time-out of 0 (or
  // a negative one) never comes round again in practice, so it never expires.
  const std::uint32_t limit = StepLimit(settings_.timeoutSecs);
  std::uint32_t count = 0;
  for (;;) {
    if (CarrierChanged()) {
      CarrierLost(false);
      return 0;
    }
    ++count;
    delay_.Delay(kStepMillis);
    if (InputReady()) break;
    if (keyboard_.KeyPressed() && (settings_.line.localKeyboard || !carrier_.expectedCarrier))
      break;
    if (count == limit) break;
  }

  // Whatever arrived during the last step stays in the driver for next time.
  if (count == limit) {
    errors_.Set(ErrInputTimeout);
    return platform::kCr;
  }

  std::uint8_t c = 0;
  if (keyboard_.KeyPressed() && (settings_.line.localKeyboard ||
                                 (!carrier_.expectedCarrier && !settings_.line.ignoreCarrier))) {
    c = keyboard_.ReadKey();
  } else if (InputReady()) {
    c = static_cast<std::uint8_t>(Call(FossilFunction::kReceiveWait, 0) & 0xFF);
  } else {
    // A local key is waiting that may not be taken, and the line is quiet:
    // the key stays in the keyboard buffer.
    errors_.Set(ErrInputTimeout);
    c = platform::kCr;
  }
  if (!settings_.line.eightBit) c = static_cast<std::uint8_t>(c & 0x7F);
  return c;
}

void FossilPort::DrainOutput() {
  std::uint32_t steps = 0;
  for (;;) {
    delay_.Delay(kStepMillis);
    ++steps;
    if (CarrierChanged()) {
      CarrierLost(true);
      return;
    }
    if (steps == kDrainSteps || OutputEmpty()) break;
  }
  if (!OutputEmpty()) errors_.Set(ErrOutputTimeout);
}

void FossilPort::PurgeOutput() {
  Call(FossilFunction::kPurgeOutput, 0);
}

void FossilPort::EchoLocal(std::uint8_t c) {
  Call(FossilFunction::kLocalWrite, c);
}

}  // namespace dovian
