// The text device record of the runtime's text streams: a buffered stream
// whose four operations (open, transfer, flush, close) a device supplies,
// and the library's settings slot, copied whole with the device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "door/runtime/device_settings.h"

namespace dovian::runtime {

inline constexpr std::uint16_t kNoHandle = 0xFFFF;
inline constexpr std::uint16_t kModeClosed = 0xD7B0;
inline constexpr std::uint16_t kModeInput = 0xD7B1;
inline constexpr std::uint16_t kModeOutput = 0xD7B2;
inline constexpr std::uint16_t kDeviceBufferSize = 128;

inline constexpr std::uint8_t kCtrlZ = 26;
inline constexpr std::uint8_t kCr = 13;
inline constexpr std::uint8_t kLf = 10;

struct TextDevice;

// A device operation: takes the device, answers an I/O result (0 = success).
using DeviceProc = std::function<std::uint16_t(TextDevice&)>;

struct TextDevice {
  std::uint16_t handle = kNoHandle;
  std::uint16_t mode = kModeClosed;
  // Sizes and positions are wider than DOS's 16-bit words, so that a file
  // can be read in pieces larger than 64 KiB.
  std::uint32_t bufferSize = kDeviceBufferSize;
  std::uint32_t bufferPos = 0;  // next byte to read or to write
  std::uint32_t bufferEnd = 0;  // input: number of valid bytes
  // Input: the bytes before this offset hold no Ctrl-Z, as far as the device
  // has looked (a file device looks at each piece it reads; 0 = not known).
  // Lets a line read find the line's end with one search for CR.
  std::uint32_t plainEnd = 0;
  // The device's own buffer, bufferSize bytes. Copying a device copies it.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kDeviceBufferSize);
  DeviceProc open;
  DeviceProc transfer;
  DeviceProc flush;
  DeviceProc close;
  // The library's slot (device_settings.h); the runtime only copies it.
  DeviceSettings settings;
  std::string name;  // empty for the console and remote devices
};

}  // namespace dovian::runtime
