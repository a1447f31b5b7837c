#include "door/platform/posix/system/descriptor_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/system_call.h"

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

// The same pipe or terminal as `fd`, opened again without waiting; -1 when
// that is not possible or would not be the same object. `shared` and
// `flags` are what fstat and F_GETFL said of `fd`. A pty master is never
// opened again: that would make a new pty. A regular file never blocks,
// so it needs none.
int OpenPrivately(int fd, const struct stat& shared, int flags) {
  if (!(S_ISFIFO(shared.st_mode) || S_ISCHR(shared.st_mode)) || flags < 0) return -1;
  int ptyNumber = 0;
  if (S_ISCHR(shared.st_mode) && sys::ioctl(fd, TIOCGPTN, &ptyNumber) == 0) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int own = RetryOnEintr([&] {
    return sys::open(path.c_str(), (flags & O_ACCMODE) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (own < 0) return -1;
  struct stat mine {};
  if (sys::fstat(own, &mine) != 0 || mine.st_dev != shared.st_dev || mine.st_ino != shared.st_ino ||
      mine.st_rdev != shared.st_rdev) {
    sys::close(own);
    return -1;
  }
  return own;
}

}  // namespace

// What a descriptor is and how it is open: neither ever changes for an open
// file, so one look serves for as long as it is shared.
struct SharedDescriptor::Look {
  bool known = false;  // fstat answered
  struct stat info {};
  int flags = -1;  // F_GETFL's answer
};

SharedDescriptor::Look SharedDescriptor::LookAt(int fd) {
  Look look;
  look.known = RetryOnEintr([&] { return sys::fstat(fd, &look.info); }) == 0;
  look.flags = RetryOnEintr([&] { return sys::fcntl(fd, F_GETFL); });
  return look;
}

SharedDescriptor::SharedDescriptor(int fd) : SharedDescriptor(fd, LookAt(fd)) {}

SharedDescriptor::SharedDescriptor(int fd, const Look& look)
    : fd_(fd),
      open_(look.flags >= 0),
      socket_(look.known && S_ISSOCK(look.info.st_mode)),
      regular_(look.known && S_ISREG(look.info.st_mode)),
      characterDevice_(look.known && S_ISCHR(look.info.st_mode)),
      writeOnly_((look.flags & O_ACCMODE) == O_WRONLY),
      own_(look.known ? OpenPrivately(fd, look.info, look.flags) : -1) {}

SharedDescriptor::~SharedDescriptor() {
  if (own_ >= 0) sys::close(own_);
}

TransferResult SharedDescriptor::Read(std::span<std::uint8_t> into) {
  if (writeOnly_) return {Transfer::kWouldBlock, 0};
  if (socket_) {
    return Classify(
        RetryOnEintr([&] { return sys::recv(fd_, into.data(), into.size(), MSG_DONTWAIT); }));
  }
  if (own_ >= 0) return ReadSome(own_, into);
  if (regular_) return ReadSome(fd_, into);
  const short events = PollOne(fd_, POLLIN, 0);
  if ((events & POLLNVAL) != 0) return {Transfer::kClosed, 0};
  if ((events & (POLLIN | POLLHUP | POLLERR)) == 0) return {Transfer::kWouldBlock, 0};
  return ReadSome(fd_, into);
}

TransferResult SharedDescriptor::Write(std::span<const std::uint8_t> bytes) {
  if (socket_) {
    const ssize_t n = RetryOnEintr(
        [&] { return sys::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL); });
    if (n == 0) return {Transfer::kWouldBlock, 0};
    return Classify(n);
  }
  if (own_ >= 0) return WriteSome(own_, bytes, false);
  if (regular_) return WriteSome(fd_, bytes, false);
  const short events = PollOne(fd_, POLLOUT, 0);
  if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) return {Transfer::kClosed, 0};
  if ((events & POLLOUT) == 0) return {Transfer::kWouldBlock, 0};
  // A pipe with room takes up to PIPE_BUF bytes without waiting.
  return WriteSome(fd_, bytes.first(std::min<std::size_t>(bytes.size(), PIPE_BUF)), false);
}

TransferResult ReadSome(int fd, std::span<std::uint8_t> into) {
  return Classify(RetryOnEintr([&] { return sys::read(fd, into.data(), into.size()); }));
}

TransferResult WriteSome(int fd, std::span<const std::uint8_t> bytes, bool socket) {
  const ssize_t n = RetryOnEintr([&] {
    return socket ? sys::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                  : sys::write(fd, bytes.data(), bytes.size());
  });
  // A write that moved nothing without an error is no sign of a closed end.
  if (n == 0) return {Transfer::kWouldBlock, 0};
  return Classify(n);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  const bool socket = IsSocket(fd);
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
  const int n = RetryOnEintr([&] { return sys::poll(&entry, 1, timeoutMillis); });
  return n > 0 ? entry.revents : short{0};
}

bool IsSocket(int fd) {
  struct stat info {};
  return RetryOnEintr([&] { return sys::fstat(fd, &info); }) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace dovian::platform::posix
