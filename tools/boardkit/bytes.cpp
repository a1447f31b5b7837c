/*
 * Edits a file image held in a byte vector. The Put functions share one bounds check and keep the
 * vector's size, whereas patches bypass that check and may grow it.
 */
#include "tools/boardkit/bytes.h"

#include <algorithm>
#include <stdexcept>

namespace boardkit {
namespace {

// The builders are test and tool code: a field outside the file is a
// mistake in the caller's fixture, reported at once rather than written
// somewhere else.
void CheckInside(const Bytes& bytes, std::size_t offset, std::size_t width) {
  // Subtracting, rather than adding offset and width, cannot wrap: in 10 bytes, offset 9 with
  // width 2 fails because 2 > 1.
  if (offset > bytes.size() || width > bytes.size() - offset) {
    throw std::out_of_range("boardkit: field outside the file");
  }
}

}  // namespace

void PutWord(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  CheckInside(bytes, offset, 2);
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLong(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  CheckInside(bytes, offset, 4);
  for (std::size_t i = 0; i < 4; ++i) {
    // Lowest byte first: 0x12345678 becomes 78 56 34 12.
    bytes[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
  }
}

void PutText(Bytes& bytes, std::size_t offset, std::size_t width, std::string_view text) {
  CheckInside(bytes, offset, width);
  const std::size_t length = std::min(width, text.size());
  // Clearing the full width first leaves no tail of an earlier, longer text.
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), width, std::uint8_t{0});
  std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void ApplyPatches(Bytes& bytes, const std::vector<Patch>& patches) {
  for (const Patch& patch : patches) {
    // A 2-byte patch at 12 grows 10 bytes to 14; where patches overlap, the later one wins.
    if (bytes.size() < patch.offset + patch.bytes.size()) {
      bytes.resize(patch.offset + patch.bytes.size(), 0);
    }
    std::copy(patch.bytes.begin(), patch.bytes.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(patch.offset));
  }
}

Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace boardkit
