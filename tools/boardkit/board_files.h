// Putting built board files where a door will find them: on a machine's
// file system (the simulated one in tests) or in a real directory (the
// sample board).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "door/platform/files.h"

namespace boardkit {

// Writes `bytes` as the file `name` of `files`, replacing what was there.
// Answers 0 or the DOS error number of the step that failed.
std::uint16_t WriteBoardFile(dovian::platform::FileSystem& files, const std::string& name,
                             std::span<const std::uint8_t> bytes);

// Writes `bytes` as the file at `path` on the real disk, replacing what was
// there. Answers whether every byte was written.
bool WriteBoardFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace boardkit
