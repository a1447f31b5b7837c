// The process's standard input as one byte source, shared by the keyboard
// (single keys) and the console's line reads, so that neither loses bytes
// the other has already taken from the kernel. Nothing here reads standard
// input when it is the caller's line.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dovian::platform::posix {

class ConsoleInput final {
 public:
  // `fd` is standard input; `terminal`: it is a terminal in raw mode;
  // `isLine`: it is the caller's line (FOSSIL stdio, fd:0, telnet:0), so it
  // belongs to the FOSSIL driver and this source stays empty for ever.
  ConsoleInput(int fd, bool terminal, bool isLine);

  // From now on standard input is the caller's line: it belongs to the
  // FOSSIL driver, and this source is empty for ever.
  void BecomeLine();

  bool terminal() const { return terminal_; }
  bool isLine() const { return isLine_; }
  // End of input seen (or the source is the line): no byte will come that
  // is not already buffered.
  bool ended() const { return ended_; }

  // Takes what the kernel holds without waiting; answers whether bytes came.
  bool Fill();
  // Waits at most `millis` (-1: without limit) until bytes come or the
  // input ends; answers whether bytes came.
  bool Wait(int millis);
  // When bytes last came from the kernel.
  std::chrono::steady_clock::time_point lastArrival() const { return lastArrival_; }
  // The bytes taken and not yet consumed.
  std::span<const std::uint8_t> bytes() const;
  void Consume(std::size_t count);
  // The descriptor to poll for more, unless the input has ended or the
  // buffer is full.
  void WatchDescriptor(std::vector<pollfd>& fds) const;

 private:
  bool ReadAvailable();

  int fd_;
  bool terminal_;
  bool isLine_;
  bool ended_;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  std::chrono::steady_clock::time_point lastArrival_{};
};

}  // namespace dovian::platform::posix
