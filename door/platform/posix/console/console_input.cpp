#include "door/platform/posix/console/console_input.h"

#include <algorithm>
#include <array>

#include "door/platform/posix/system/descriptor_io.h"

namespace dovian::platform::posix {
namespace {

// Keys are taken a few at a time; a large piped input stays in the kernel
// until it is wanted.
constexpr std::size_t kMaxBuffered = 4096;

}  // namespace

ConsoleInput::ConsoleInput(int fd, bool terminal, bool isLine)
    : fd_(fd), terminal_(terminal), isLine_(isLine), ended_(isLine) {}

// What the keyboard had taken and not used is dropped: no key comes from
// the caller's line.
void ConsoleInput::BecomeLine() {
  isLine_ = true;
  ended_ = true;
  buffer_.clear();
  start_ = 0;
}

bool ConsoleInput::ReadAvailable() {
  if (ended_ || buffer_.size() - start_ >= kMaxBuffered) return false;
  std::array<std::uint8_t, 256> chunk{};
  const TransferResult result = ReadSome(fd_, chunk);
  switch (result.state) {
    case Transfer::kMoved:
      if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
      }
      buffer_.insert(buffer_.end(), chunk.begin(),
                     chunk.begin() + static_cast<std::ptrdiff_t>(result.bytes));
      lastArrival_ = std::chrono::steady_clock::now();
      return true;
    case Transfer::kClosed:
      ended_ = true;
      return false;
    case Transfer::kWouldBlock:
      return false;
  }
  return false;
}

bool ConsoleInput::Fill() {
  return Wait(0);
}

bool ConsoleInput::Wait(int millis) {
  if (ended_ || buffer_.size() - start_ >= kMaxBuffered) return false;
  const short events = PollOne(fd_, POLLIN, millis);
  if ((events & POLLNVAL) != 0) {
    ended_ = true;  // standard input was closed before the door started
    return false;
  }
  // A hang-up still lets the read take what is left, then see the end.
  if ((events & (POLLIN | POLLHUP | POLLERR)) == 0) return false;
  return ReadAvailable();
}

std::span<const std::uint8_t> ConsoleInput::bytes() const {
  return std::span<const std::uint8_t>(buffer_).subspan(start_);
}

void ConsoleInput::Consume(std::size_t count) {
  start_ += std::min(count, buffer_.size() - start_);
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
}

void ConsoleInput::WatchDescriptor(std::vector<pollfd>& fds) const {
  if (ended_ || buffer_.size() - start_ >= kMaxBuffered) return;
  fds.push_back(pollfd{fd_, POLLIN, 0});
}

}  // namespace dovian::platform::posix
