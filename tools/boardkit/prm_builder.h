// Builder of Opus 1.10 parameter files ('BBS.PRM'), well-formed or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/boardkit/bytes.h"

namespace boardkit {

inline constexpr std::uint8_t kPrmVersion = 17;
inline constexpr std::size_t kPrmTableEntries = 70;
// Table entry of the directory that holds the Opus 1.10 user files.
inline constexpr std::size_t kPrmSystemPathEntry = 5;

// A parameter file. By default a well-formed one: version 17, every table
// entry pointing at an empty text.
struct PrmFile {
  std::uint8_t version = kPrmVersion;  // byte 0
  std::uint8_t task = 0;               // byte 1
  std::uint16_t port = 0;              // at 130; 0 is COM1
  // Table entry (0-69) -> its text, laid out one after the other from byte
  // 624 in entry order, each followed by a NUL.
  std::map<std::size_t, std::string> texts{};
  // Table entry -> the raw offset stored for it, over what `texts` gave:
  // offsets pointing anywhere, two entries sharing one text.
  std::map<std::size_t, std::uint16_t> offsets{};
  // Cuts the file to this many bytes, or pads it with zero bytes.
  std::optional<std::size_t> size{};
  std::vector<Patch> patches{};  // laid over last, after `size`
};

// The bytes of the parameter file.
Bytes PrmFileBytes(const PrmFile& prm);

}  // namespace boardkit
