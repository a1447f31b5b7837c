#include "tools/boardkit/prm_builder.h"

#include <stdexcept>

namespace boardkit {
namespace {

// The layout as Opus 1.10 writes it (little-endian):
//
//   offset  width  content
//        0      1  control version, 17
//        1      1  task number
//      130      2  FOSSIL port number
//      484    140  offset table: 70 16-bit entries
//      624   rest  NUL-terminated texts; text i at 624 + entry i
constexpr std::size_t kVersion = 0;
constexpr std::size_t kTask = 1;
constexpr std::size_t kPort = 130;
constexpr std::size_t kTable = 484;
constexpr std::size_t kTextArea = 624;
static_assert(kTextArea == kTable + 2 * kPrmTableEntries);

}  // namespace

Bytes PrmFileBytes(const PrmFile& prm) {
  Bytes bytes(kTextArea, 0);
  bytes[kVersion] = prm.version;
  bytes[kTask] = prm.task;
  PutWord(bytes, kPort, prm.port);

  std::map<std::size_t, std::uint16_t> table;
  for (const auto& [entry, text] : prm.texts) {
    table[entry] = static_cast<std::uint16_t>(bytes.size() - kTextArea);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  // Entries without a text share one empty text at the end.
  const auto empty = static_cast<std::uint16_t>(bytes.size() - kTextArea);
  bytes.push_back(0);
  for (std::size_t entry = 0; entry < kPrmTableEntries; ++entry) {
    if (!table.contains(entry)) table[entry] = empty;
  }
  for (const auto& [entry, offset] : prm.offsets) table[entry] = offset;
  for (const auto& [entry, offset] : table) {
    if (entry >= kPrmTableEntries) throw std::out_of_range("boardkit: no such table entry");
    PutWord(bytes, kTable + 2 * entry, offset);
  }

  if (prm.size) bytes.resize(*prm.size, 0);
  ApplyPatches(bytes, prm.patches);
  return bytes;
}

}  // namespace boardkit
