/*
 * A ring over fixed storage: Push writes behind the newest byte, and a reader repeats Front and
 * Pop, since Front stops at the storage's end.
 */
#include "door/platform/posix/lines/byte_queue.h"

#include <algorithm>
#include <cstring>

namespace dovian::platform::posix {

bool ByteQueue::Push(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > room()) return false;
  if (bytes.empty()) return true;
  // At most two copies: up to the end of the storage, then from its start.
  const std::size_t tail = (head_ + size_) % storage_.size();
  // With 8 bytes of storage, head_ 6 and size_ 1, pushing 3 bytes gives tail 7: one byte goes
  // there, two go to the start.
  const std::size_t first = std::min(bytes.size(), storage_.size() - tail);
  std::memcpy(storage_.data() + tail, bytes.data(), first);
  std::memcpy(storage_.data(), bytes.data() + first, bytes.size() - first);
  size_ += bytes.size();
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
