// Byte-level helpers shared by the board-file builders: little-endian
// numbers, fixed-width text fields and raw overrides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace boardkit {

using Bytes = std::vector<std::uint8_t>;

// Raw bytes laid over a built file at `offset`, last of all; a patch past
// the end grows the file with zero bytes first. The way to make damaged
// files, or to set a field the builder has no name for.
struct Patch {
  std::size_t offset = 0;
  Bytes bytes{};
};

// Stores `value` little-endian at `offset`; `bytes` must hold the field.
void PutWord(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutLong(Bytes& bytes, std::size_t offset, std::uint32_t value);
// Fills the `width`-byte field at `offset` with `text` and NUL bytes after
// it. A text of `width` characters or more fills the field and has no NUL.
void PutText(Bytes& bytes, std::size_t offset, std::size_t width, std::string_view text);
// Lays each patch over `bytes`, in order.
void ApplyPatches(Bytes& bytes, const std::vector<Patch>& patches);
// The characters of `text` as bytes.
Bytes ToBytes(std::string_view text);

}  // namespace boardkit
