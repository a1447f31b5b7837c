// The runtime's standard slots, its console devices and the pending I/O
// result.
#include "door/runtime/text_runtime.h"

#include <span>
#include <utility>

namespace dovian::runtime {

using platform::Console;
using platform::FileSystem;
using platform::Process;

// console_ must stay declared before input_ and output_: members are initialized in declaration
// order, and both device builders read it.
TextRuntime::TextRuntime(FileSystem& files, Console& console, Process& process)
    : files_(files),
      console_(console),
      process_(process),
      input_(ConsoleInputDevice()),
      output_(ConsoleOutputDevice()) {}

TextDevice TextRuntime::ConsoleInputDevice() {
  TextDevice device;
  device.handle = 0;
  device.mode = kModeInput;
  // Capturing this local ties the device to the console itself, not to the runtime object.
  Console& console = console_;
  device.open = [](TextDevice&) -> std::uint16_t { return 0; };
  device.transfer = [&console](TextDevice& d) -> std::uint16_t {
    d.bufferPos = 0;
    // A read of 0 bytes leaves bufferPos equal to bufferEnd, which PeekChar answers as Ctrl-Z with
    // no error pending.
    d.bufferEnd = static_cast<std::uint32_t>(
        console.Read(std::span<std::uint8_t>(d.buffer.data(), d.bufferSize)));
    return 0;
  };
  device.flush = [](TextDevice&) -> std::uint16_t { return 0; };
  device.close = [](TextDevice&) -> std::uint16_t { return 0; };
  return device;
}

TextDevice TextRuntime::ConsoleOutputDevice() {
  TextDevice device;
  device.handle = 1;
  device.mode = kModeOutput;
  Console& console = console_;
  // Serves a full buffer and a statement's end alike, so a prompt without a line end still goes
  // out.
  auto write = [&console](TextDevice& d) -> std::uint16_t {
    console.Write(std::span<const std::uint8_t>(d.buffer.data(), d.bufferPos));
    // Without this reset the next flush would send the same bytes again.
    d.bufferPos = 0;
    return 0;
  };
  device.open = [](TextDevice&) -> std::uint16_t { return 0; };
  device.transfer = write;
  device.flush = write;
  device.close = [](TextDevice&) -> std::uint16_t { return 0; };
  return device;
}

std::uint16_t TextRuntime::TakeIoResult() {
  return std::exchange(pending_, 0);
}

void TextRuntime::SetIoResult(std::uint16_t result) {
  // A later success must not hide an earlier failure: 5 then 0 leaves 5, while 5 then 101 leaves
  // 101.
  if (result != 0) pending_ = result;
}

std::uint16_t TextRuntime::Run(const DeviceProc& operation, TextDevice& device) {
  const std::uint16_t result = operation(device);
  // Matched by address, so only the slot itself counts; a later success clears the flag.
  if (&device == &output_) outputFailed_ = result != 0;
  return result;
}

}  // namespace dovian::runtime
