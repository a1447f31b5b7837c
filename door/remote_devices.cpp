#include "door/remote_devices.h"

#include <algorithm>
#include <string_view>

namespace dovian {
namespace {

using platform::FossilFunction;
using runtime::TextDevice;

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDelete = 127;
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kMaskChar = '.';

// One less than the buffer, so that a CR LF always fits behind the line.
constexpr std::uint16_t kLineLimit = runtime::kDeviceBufferSize - 1;

// The bytes the line editor keeps: printable ASCII and everything above 127.
bool IsStored(std::uint8_t c) {
  return (c >= 32 && c <= 126) || c >= 128;
}

// An I/O result as the stream layer carries it; the library stores only 0
// and positive codes.
std::uint16_t AsIoResult(std::int16_t code) {
  return static_cast<std::uint16_t>(code);
}

}  // namespace

RemoteDevices::RemoteDevices(runtime::TextRuntime& runtime, FossilPort& port,
                             platform::FossilDriver& driver, DoorSettings& settings,
                             ErrorStatus& errors, CarrierState& carrier, DeviceState& devices,
                             LocalKeyboard& keyboard)
    : runtime_(runtime),
      port_(port),
      driver_(driver),
      settings_(settings),
      errors_(errors),
      carrier_(carrier),
      devices_(devices),
      keyboard_(keyboard) {}

void RemoteDevices::InitDevice(TextDevice& device, std::uint16_t port, std::uint16_t rate) {
  device.handle = runtime::kNoHandle;
  device.mode = runtime::kModeClosed;
  device.bufferSize = runtime::kDeviceBufferSize;
  device.bufferPos = 0;
  device.bufferEnd = 0;
  device.buffer.assign(runtime::kDeviceBufferSize, 0);
  device.open = [this](TextDevice& d) { return DeviceOpen(d); };

  runtime::DeviceSettings& s = device.settings;
  s.line = settings_.line;
  s.line.port = port;
  s.rate = rate;
  s.maskedEcho = 1;
  s.ansi = 0;
  s.timeout = settings_.timeoutSecs;
  s.lastSentAttribute = 0;
  device.name.clear();

  SelectDevice(device.settings);
  port_.FossilOpen(port, rate);
  RestoreSelection();
}

void RemoteDevices::SelectDevice(const runtime::DeviceSettings& s) {
  devices_.savedSelection = settings_.line;
  settings_.line = s.line;
  // A carrier change inside a device operation becomes its I/O result and
  // never ends the program from within the stream layer.
  settings_.line.carrierExitCode = 0;
  carrier_.expectedCarrier = carrier_.carrierAtOpen[settings_.line.port];
}

void RemoteDevices::RestoreSelection() {
  settings_.line = devices_.savedSelection;
  carrier_.expectedCarrier = carrier_.carrierAtOpen[settings_.line.port];
}

std::uint16_t RemoteDevices::DeviceOpen(TextDevice& device) {
  if (device.mode == runtime::kModeInput) {
    device.transfer = [this](TextDevice& d) { return RemoteRead(d); };
    device.flush = DeviceNoOp;
  } else {
    device.mode = runtime::kModeOutput;
    device.transfer = [this](TextDevice& d) { return RemoteWrite(d); };
    device.flush = device.transfer;
  }
  device.close = DeviceNoOp;
  return AsIoResult(errors_.TakeError());
}

std::uint16_t RemoteDevices::RemoteRead(TextDevice& device) {
  SelectDevice(device.settings);
  const runtime::DeviceSettings& s = device.settings;
  std::uint16_t n = 0;

  if (devices_.lineMode) {
    bool finished = false;
    while (!finished && n < kLineLimit && errors_.Value() == 0) {
      const std::uint8_t c = port_.ReceiveChar();
      if (c == kBackspace || c == kDelete) {
        if (n > 0) {
          --n;
          if (s.line.echo || s.maskedEcho) {
            // Back over the character, blank it, and back again.
            port_.SendChar(kBackspace);
            port_.SendChar(kSpace);
            port_.SendChar(kBackspace);
          }
        }
      } else if (c == runtime::kCr) {
        device.buffer[n++] = runtime::kCr;
        device.buffer[n++] = runtime::kLf;
        if (s.line.echo || s.maskedEcho) {
          port_.SendChar(runtime::kCr);
          port_.SendChar(runtime::kLf);
        }
        finished = true;
      } else if (IsStored(c)) {
        device.buffer[n++] = c;
        if (s.line.echo) {
          port_.SendChar(c);
        } else if (s.maskedEcho) {
          port_.SendChar(kMaskChar);
        }
      }
      // Other control codes (Tab, LF, Esc, ...) are dropped without echo.
    }
  } else {
    // One key for ReadKeyAny, with the line end its SkipLine takes away.
    device.buffer[0] = port_.ReceiveChar();
    device.buffer[1] = runtime::kCr;
    device.buffer[2] = runtime::kLf;
    n = 3;
  }

  device.bufferPos = 0;
  device.bufferEnd = n;
  RestoreSelection();
  return AsIoResult(errors_.TakeError());
}

std::uint16_t RemoteDevices::RemoteWrite(TextDevice& device) {
  SelectDevice(device.settings);
  const std::size_t length =
      std::min<std::size_t>({device.bufferPos, device.buffer.size(), runtime::kDeviceBufferSize});
  const bool carrierSeen =
      port_.SendText(std::string_view(reinterpret_cast<const char*>(device.buffer.data()), length));
  // The buffered text is used up whether it went out or not.
  device.bufferPos = 0;
  // Never waits: the bytes leave at the next wait, so a page of statements
  // costs a few system calls, not a few hundred. After a run that has just
  // found the carrier as expected, the drain's look would find the same.
  if (!carrierSeen) port_.DrainOutput();
  RestoreSelection();
  return AsIoResult(errors_.TakeError());
}

std::uint16_t RemoteDevices::DeviceNoOp(TextDevice&) {
  return 0;
}

void RemoteDevices::OpenRemote(std::uint16_t port, std::uint16_t rate) {
  TextDevice& input = runtime_.Input();
  InitDevice(input, port, rate);
  input.mode = runtime::kModeInput;
  input.transfer = [this](TextDevice& d) { return RemoteRead(d); };
  input.flush = DeviceNoOp;
  input.close = DeviceNoOp;

  // A copy with its own buffer and its own settings: SetAnsi on one device
  // leaves the other alone.
  TextDevice& output = runtime_.Output();
  output = input;
  output.mode = runtime::kModeOutput;
  output.transfer = [this](TextDevice& d) { return RemoteWrite(d); };
  output.flush = output.transfer;

  // Without a carrier the remote devices stay: the driver still echoes to
  // the local screen and the local keyboard still gives input.
  if (errors_.Value() > 0 && errors_.Value() != ErrNoCarrier) {
    RestoreLocal();
  } else {
    devices_.localMode = false;
  }
}

void RemoteDevices::RestoreLocal() {
  runtime_.Input() = devices_.savedConsoleInput;
  runtime_.Output() = devices_.savedConsoleOutput;
  devices_.localMode = true;
}

std::uint8_t RemoteDevices::ReadKeyAny() {
  if (devices_.localMode) return keyboard_.ReadKey();

  // A failure stays as the pending I/O result for the caller to take.
  devices_.lineMode = false;
  TextDevice& input = runtime_.Input();
  const std::uint8_t c = runtime_.ReadChar(input, runtime::IoCheck::kOff);
  runtime_.SkipLine(input, runtime::IoCheck::kOff);
  devices_.lineMode = true;
  return c;
}

void RemoteDevices::SetAnsi(TextDevice& device, std::uint8_t flag) {
  device.settings.ansi = flag;
}

void RemoteDevices::SetDtr(TextDevice& device, std::uint8_t on) {
  SelectDevice(device.settings);
  driver_.Call(FossilFunction::kDtr, on, settings_.line.port);
  RestoreSelection();
}

void RemoteDevices::PurgeInput(TextDevice& device) {
  driver_.Call(FossilFunction::kPurgeInput, 0, device.settings.line.port);
}

}  // namespace dovian
