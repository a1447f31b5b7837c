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
// A descriptor the door shares with the board: the caller's line handed
// down, or standard output. It is read and written without ever waiting and
// without touching its flags, so the board gets it back exactly as it was,
// even after a SIGKILL: a socket takes MSG_DONTWAIT on each call; a pipe or
// terminal gets a private non-blocking open file of its own (the same pipe
// or terminal opened again through /proc); a regular file never waits;
// anything else is first asked with poll() whether a call would wait.
class SharedDescriptor final {
 public:
  explicit SharedDescriptor(int fd);
  ~SharedDescriptor();
  SharedDescriptor(const SharedDescriptor&) = delete;
  SharedDescriptor& operator=(const SharedDescriptor&) = delete;

  // The board's descriptor, for poll().
  int fd() const { return fd_; }
  bool socket() const { return socket_; }
  // A regular file: a read that comes short is followed by its end.
  bool regular() const { return regular_; }
  // Whether `fd` was an open descriptor when this was made.
  bool isOpen() const { return open_; }
  // A character device: the only kind that can be a terminal.
  bool characterDevice() const { return characterDevice_; }
  // One read of at most into.size() bytes (not empty); never waits. A
  // descriptor open for writing only has nothing to read, ever: that is no
  // hang-up of its own.
  TransferResult Read(std::span<std::uint8_t> into);
  // One write of at most bytes.size() bytes (not empty); never waits.
  TransferResult Write(std::span<const std::uint8_t> bytes);

 private:
  struct Look;
  static Look LookAt(int fd);
  SharedDescriptor(int fd, const Look& look);

  int fd_;
  bool open_;
  bool socket_;
  bool regular_;
  bool characterDevice_;
  bool writeOnly_;
  int own_ = -1;  // the private non-blocking open file, when there is one
};

// poll() of one descriptor; answers its revents, 0 on a time-out.
short PollOne(int fd, short events, int timeoutMillis);
// True when `fd` is a socket.
bool IsSocket(int fd);

}  // namespace dovian::platform::posix
