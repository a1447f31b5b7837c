#include "door/platform/posix/descriptor_io.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "door/platform/posix/system_call.h"

namespace dovian::platform::posix {
namespace {

TransferResult Classify(ssize_t n) {
  if (n > 0) return {Transfer::kMoved, static_cast<std::size_t>(n)};
  if (n == 0) return {Transfer::kClosed, 0};
  if (errno == EAGAIN || errno == EWOULDBLOCK) return {Transfer::kWouldBlock, 0};
  // EPIPE, ECONNRESET, EIO (a pty whose master closed), ENOTCONN, and a
  // descriptor that cannot do this at all: the line is of no more use.
  return {Transfer::kClosed, 0};
}

}  // namespace

TransferResult ReadSome(int fd, std::span<std::uint8_t> into) {
  return Classify(RetryOnEintr([&] { return ::read(fd, into.data(), into.size()); }));
}

TransferResult WriteSome(int fd, std::span<const std::uint8_t> bytes, bool socket) {
  const ssize_t n = RetryOnEintr([&] {
    return socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                  : ::write(fd, bytes.data(), bytes.size());
  });
  // A write that moved nothing without an error is no sign of a closed end.
  if (n == 0) return {Transfer::kWouldBlock, 0};
  return Classify(n);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  return WriteAll(fd, bytes, IsSocket(fd));
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes, bool socket) {
  while (!bytes.empty()) {
    const TransferResult result = WriteSome(fd, bytes, socket);
    if (result.state == Transfer::kClosed) return false;
    if (result.state == Transfer::kMoved) {
      bytes = bytes.subspan(result.bytes);
      continue;
    }
    const short events = PollOne(fd, POLLOUT, -1);
    if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return true;
}

short PollOne(int fd, short events, int timeoutMillis) {
  pollfd entry{fd, events, 0};
  const int n = RetryOnEintr([&] { return ::poll(&entry, 1, timeoutMillis); });
  return n > 0 ? entry.revents : short{0};
}

bool IsSocket(int fd) {
  struct stat info {};
  return RetryOnEintr([&] { return ::fstat(fd, &info); }) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace dovian::platform::posix
