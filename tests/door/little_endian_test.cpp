#include "door/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace dovian {
namespace {

TEST(LittleEndianTest, ReadsLowByteFirstAndCountsBytesPastTheEndAsZero) {
  const std::array<std::uint8_t, 5> bytes{0x34, 0x12, 0xFF, 0x80, 0x7F};
  struct Case {
    std::size_t offset;
    std::uint16_t word;
    std::uint32_t longWord;
  };
  const Case cases[] = {
      {0, 0x1234, 0x80FF1234},
      {2, 0x80FF, 0x007F80FF},  // the long's top byte lies past the end
      {4, 0x007F, 0x0000007F},
      {5, 0, 0},  // wholly past the end
      {1000, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLittle16(bytes, c.offset), c.word) << c.offset;
    EXPECT_EQ(ReadLittle32(bytes, c.offset), c.longWord) << c.offset;
  }
}

}  // namespace
}  // namespace dovian
