// Files of records and blocks of bytes.
#include "door/runtime/text_runtime.h"

namespace dovian::runtime {

using platform::kFileNotOpen;

void TextRuntime::OpenBinary(BinaryFile& file, const std::string& name) {
  SetIoResult(files_.OpenRead(name, file.file));
}

// Makes a single read, and leaves the I/O result untouched when every byte asked for arrives.
std::size_t TextRuntime::ReadFront(BinaryFile& file, std::span<std::uint8_t> bytes,
                                   std::uint16_t shortError) {
  if (!file.file) {
    SetIoResult(kFileNotOpen);
    return 0;
  }
  std::size_t got = 0;
  const std::uint16_t result = file.file->Read(bytes, got);
  if (result != 0) {
    SetIoResult(result);
  } else if (got < bytes.size()) {
    // If 484 bytes are asked for and 100 arrive, the caller's own shortError is set and 100 is
    // returned.
    SetIoResult(shortError);
  }
  return got;
}

std::uint64_t TextRuntime::BinarySize(BinaryFile& file) {
  if (!file.file) {
    SetIoResult(kFileNotOpen);
    return 0;
  }
  std::uint64_t size = 0;
  const std::uint16_t result = file.file->Size(size);
  SetIoResult(result);
  // An empty file also gives 0, so only the I/O result tells it from a failure.
  return result == 0 ? size : 0;
}

void TextRuntime::CloseBinary(BinaryFile& file) {
  if (!file.file) {
    SetIoResult(kFileNotOpen);
    return;
  }
  SetIoResult(file.file->Close());
  // Let go even when the close fails, so a second close reports kFileNotOpen.
  file.file.reset();
}

}  // namespace dovian::runtime
