// The process's own standard input and output: the sysop's console before
// the caller's line is opened, and in the local mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dovian::platform {

class Console {
 public:
  virtual ~Console() = default;
  // Writes all of `bytes` to standard output (board texts in code page 437,
  // colour sequences unchanged).
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
  // Reads the next piece of standard input: on a terminal one edited line
  // ending in CR LF, elsewhere what is there. Answers the number of bytes
  // placed in `buffer`; 0 means end of input.
  virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
  // The console is the caller's only way and the caller's terminal is
  // UTF-8: from now on every byte 80h-FFh written is shown as its code page
  // 437 character in UTF-8 (cp437.h), whatever the locale says.
  virtual void ShowUtf8() = 0;
};

}  // namespace dovian::platform
