// A bounded first-in first-out queue of bytes, as a FOSSIL driver's buffer:
// the line's output waiting for the kernel, or its input waiting for the door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dovian::platform::posix {

class ByteQueue final {
 public:
  explicit ByteQueue(std::size_t capacity) : storage_(capacity) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t room() const { return storage_.size() - size_; }

  // Adds `bytes` when all of them fit; answers whether they did.
  bool Push(std::span<const std::uint8_t> bytes);
  // The oldest bytes, as one contiguous piece (possibly not all of them).
  std::span<const std::uint8_t> Front() const;
  // Removes the oldest `count` bytes.
  void Pop(std::size_t count);
  void Clear() { head_ = size_ = 0; }

 private:
  std::vector<std::uint8_t> storage_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace dovian::platform::posix
