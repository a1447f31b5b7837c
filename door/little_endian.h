// Numbers in the board's fixed layouts (the parameter file, the user
// records) are little-endian: low byte first, whatever the machine this
// runs on. Every reader of such a layout takes them through here, byte by
// byte, never through a cast of the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dovian {

// The 16-bit number whose low byte is at `offset` in `bytes`. A byte past
// the end of `bytes` counts as 0, so a record cut short reads as zeros
// there and nothing is read beyond it.
inline std::uint16_t ReadLittle16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const auto at = [&](std::size_t i) -> unsigned {
    return offset + i < bytes.size() ? bytes[offset + i] : 0U;
  };
  return static_cast<std::uint16_t>(at(0) | (at(1) << 8));
}

// The 32-bit number whose low byte is at `offset` in `bytes`, read the same way.
inline std::uint32_t ReadLittle32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(ReadLittle16(bytes, offset)) |
         (static_cast<std::uint32_t>(ReadLittle16(bytes, offset + 2)) << 16);
}

}  // namespace dovian
