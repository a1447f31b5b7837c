// The Opus 1.10 parameter file: its 484-byte header and its table of texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/error_status.h"
#include "door/runtime/text_runtime.h"

namespace dovian {

inline constexpr std::size_t kPrmHeaderSize = 484;
inline constexpr std::size_t kPrmTextCount = 68;  // table entries 0-66 and 69
inline constexpr std::size_t kPrmTextMax = 64;
inline constexpr std::size_t kPrmMaxFileSize = 8192;
inline constexpr std::uint8_t kPrmControlVersion = 17;

struct PrmImage {
  std::array<std::uint8_t, kPrmHeaderSize> header{};
  // texts[i] is the text of table entry i for i = 0-66; texts[67] is entry 69.
  std::array<std::string, kPrmTextCount> texts;

  // Header byte 1: the multi-line task number.
  std::uint8_t Task() const { return header[1]; }
  // The 16-bit number at header byte 130: the FOSSIL port (0 = COM1).
  std::uint16_t Port() const;
  // Text 5: the directory of the Opus 1.10 user files.
  const std::string& SystemPath() const { return texts[5]; }
};

// Loads `fileName` into `image`. The outcome is left in ErrorStatus (cleared
// first): 0, an I/O error number, ErrPrmTooLarge (image unchanged) or
// ErrPrmVersion (header from the file, texts unchanged). Never uses a byte
// beyond those read from the file.
void ReadPrmFile(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                 PrmImage& image);

}  // namespace dovian
