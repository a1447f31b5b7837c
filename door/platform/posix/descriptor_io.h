// Reading and writing descriptors that may be non-blocking and may belong to
// a peer that has gone. A peer's end (end of file, reset, broken pipe,
// hang-up) is an answer here, never a signal and never an exception.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace dovian::platform::posix {

enum class Transfer {
  kMoved,       // `bytes` were moved (at least one)
  kWouldBlock,  // nothing can move now
  kClosed,      // the other end is gone, or the descriptor cannot be used
};

struct TransferResult {
  Transfer state = Transfer::kWouldBlock;
  std::size_t bytes = 0;
};

// One read of at most into.size() bytes (not empty).
TransferResult ReadSome(int fd, std::span<std::uint8_t> into);
// One write of at most bytes.size() bytes (not empty). A socket is written
// with MSG_NOSIGNAL, so even a process that has not ignored SIGPIPE lives.
TransferResult WriteSome(int fd, std::span<const std::uint8_t> bytes, bool socket);
// Writes all of `bytes`, waiting while the descriptor is full (also when it
// is non-blocking). Answers false when the other end went away first.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);
// The same for a descriptor whose kind is known (`socket`), without asking
// the kernel again on every write: the console echoes the caller's output
// one character at a time.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, bool socket);
// poll() of one descriptor; answers its revents, 0 on a time-out.
short PollOne(int fd, short events, int timeoutMillis);
// True when `fd` is a socket.
bool IsSocket(int fd);

}  // namespace dovian::platform::posix
