// The line's bounded queue: bytes leave in the order they came, across the
// end of its storage, and a push that does not fit changes nothing.
#include "door/platform/posix/lines/byte_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace dovian::platform::posix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Everything the queue holds, taken out piece by piece.
Bytes TakeAll(ByteQueue& queue) {
  Bytes got;
  while (!queue.empty()) {
    const auto front = queue.Front();
    got.insert(got.end(), front.begin(), front.end());
    queue.Pop(front.size());
  }
  return got;
}

TEST(ByteQueue, KeepsTheOrderAcrossTheEndOfItsStorageAndRefusesWhatDoesNotFit) {
  ByteQueue queue(8);
  ASSERT_TRUE(queue.Push(Bytes{1, 2, 3, 4, 5, 6}));
  queue.Pop(5);
  // Three bytes up to the end of the storage, four from its start.
  ASSERT_TRUE(queue.Push(Bytes{7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(queue.size(), 8U);
  EXPECT_EQ(queue.room(), 0U);
  EXPECT_FALSE(queue.Push(Bytes{14}));
  EXPECT_TRUE(queue.Push(Bytes{})) << "nothing always fits";
  EXPECT_EQ(TakeAll(queue), (Bytes{6, 7, 8, 9, 10, 11, 12, 13}));

  ASSERT_TRUE(queue.Push(Bytes{1, 2, 3}));
  EXPECT_FALSE(queue.Push(Bytes(6, 0))) << "one more than the room";
  EXPECT_EQ(TakeAll(queue), (Bytes{1, 2, 3})) << "a refused push adds nothing";
}

}  // namespace
}  // namespace dovian::platform::posix
