/*
 * Both overloads store a whole byte span as one file, the first through the platform's file
 * interface with numeric results, the second through a standard binary stream.
 */
#include "tools/boardkit/board_files.h"

#include <fstream>
#include <memory>

namespace boardkit {

std::uint16_t WriteBoardFile(dovian::platform::FileSystem& files, const std::string& name,
                             std::span<const std::uint8_t> bytes) {
  std::unique_ptr<dovian::platform::File> file;
  std::uint16_t result = files.Create(name, file);
  if (result != 0) return result;
  std::size_t written = 0;
  result = file->Write(bytes, written);
  // Close runs even after a failed write, whose error then takes precedence over the one from
  // closing.
  const std::uint16_t closed = file->Close();
  return result != 0 ? result : closed;
}

bool WriteBoardFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a late disk error still reaches fail().
  out.close();
  return !out.fail();
}

}  // namespace boardkit
