#include "door/platform/posix/lines/byte_queue.h"

#include <algorithm>

namespace dovian::platform::posix {

bool ByteQueue::Push(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > room()) return false;
  for (const std::uint8_t b : bytes) {
    storage_[(head_ + size_) % storage_.size()] = b;
    ++size_;
  }
  return true;
}

std::span<const std::uint8_t> ByteQueue::Front() const {
  const std::size_t run = std::min(size_, storage_.size() - head_);
  return std::span<const std::uint8_t>(storage_).subspan(head_, run);
}

void ByteQueue::Pop(std::size_t count) {
  count = std::min(count, size_);
  head_ = (head_ + count) % storage_.size();
  size_ -= count;
  if (size_ == 0) head_ = 0;
}

}  // namespace dovian::platform::posix
