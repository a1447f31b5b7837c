// The text device record of the runtime's text streams: a buffered stream
// whose four operations (open, transfer, flush, close) a device supplies,
// and the library's settings slot, copied whole with the device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

// An allocator that leaves the bytes a vector grows by as they come,
// without zeroing them: a file's buffer is read into before any byte of it
// is looked at, and zeroing 256 KiB (and faulting in every page of it)
// cost more than writing a page of the listing.
template <typename T>
struct UnzeroedAllocator : std::allocator<T> {
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    std::construct_at(p, std::forward<Args>(args)...);
  }
};

// A device's buffer. Sized with a count alone it is not zeroed; the console
// and remote devices zero theirs with assign.
using DeviceBuffer = std::vector<std::uint8_t, UnzeroedAllocator<std::uint8_t>>;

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
  DeviceBuffer buffer = DeviceBuffer(kDeviceBufferSize, 0);
  DeviceProc open;
  DeviceProc transfer;
  DeviceProc flush;
  DeviceProc close;
  // The library's slot (device_settings.h); the runtime only copies it.
  DeviceSettings settings;
  std::string name;  // empty for the console and remote devices
};

}  // namespace dovian::runtime
