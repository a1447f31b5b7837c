#include "door/prm_file.h"

#include <span>
#include <string>
#include <vector>

#include "door/little_endian.h"

namespace dovian {
namespace {

// The Opus 1.10 parameter file, numbers little-endian:
//
//   offset  width  content
//        0      1  control version; must be 17
//        1      1  task number
//        2    128  (copied into the header, not read)
//      130      2  FOSSIL port number
//      132    352  (copied into the header, not read)
//      484    140  offset table: 70 16-bit entries, entry i at 484 + 2 * i
//      624   rest  text area: NUL-terminated texts, text i at 624 + entry i
//
// Bytes 0-483 are the header that PrmImage keeps.
constexpr std::size_t kVersionOffset = 0;
constexpr std::size_t kPortOffset = 130;
constexpr std::size_t kTableOffset = 484;
constexpr std::size_t kTableEntries = 70;
constexpr std::size_t kTextAreaOffset = 624;
// Entries 67 and 68 have no place in the image; texts[67] holds entry 69.
constexpr std::size_t kLastImageEntry = 69;
constexpr std::size_t kSkippedEntries = 2;

static_assert(kTableOffset == kPrmHeaderSize);
static_assert(kTextAreaOffset == kTableOffset + 2 * kTableEntries);
static_assert(kPrmTextCount == kTableEntries - kSkippedEntries);
static_assert(kPortOffset + 2 <= kPrmHeaderSize);

constexpr std::size_t kFileNameMax = 255;

// The file's bytes as read. The format places the header, the table and
// every text with its NUL inside the file, but a damaged or cut-off file
// need not: every byte at or past the end of what was read counts as 0.
// So a header cut short ends in zero bytes, a missing table entry is 0, a
// text that begins beyond the end is empty, and a text that runs into the
// end without its NUL ends there.
class PrmBytes {
 public:
  explicit PrmBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t At(std::size_t offset) const {
    return offset < bytes_.size() ? bytes_[offset] : std::uint8_t{0};
  }
  std::uint16_t Word(std::size_t offset) const { return ReadLittle16(bytes_, offset); }
  std::string Text(std::size_t offset) const {
    std::string text;
    for (std::size_t i = offset; i < bytes_.size() && text.size() < kPrmTextMax; ++i) {
      if (bytes_[i] == 0) break;
      text.push_back(static_cast<char>(bytes_[i]));
    }
    return text;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

std::uint16_t PrmImage::Port() const {
  return ReadLittle16(header, kPortOffset);
}

void ReadPrmFile(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                 PrmImage& image) {
  const std::string name(fileName.substr(0, kFileNameMax));
  errors.Set(0);

  runtime::BinaryFile file;
  runtime.OpenBinary(file, name);
  errors.NoteIoError();
  if (errors.Value() > 0) return;

  const std::uint64_t size = runtime.BinarySize(file);
  errors.NoteIoError();
  if (errors.Value() > 0) {
    runtime.CloseBinary(file);
    errors.NoteIoError();
    return;
  }
  if (size > kPrmMaxFileSize) {
    runtime.CloseBinary(file);
    errors.NoteIoError();
    errors.Set(ErrPrmTooLarge);
    return;
  }

  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
  runtime.ReadFront(file, buffer, platform::kReadPastEnd);
  errors.NoteIoError();
  if (errors.Value() > 0) {
    runtime.CloseBinary(file);
    errors.NoteIoError();
    return;
  }
  // A failed close is noted, and the image is still filled: the bytes are in.
  runtime.CloseBinary(file);
  errors.NoteIoError();

  const PrmBytes bytes(buffer);
  for (std::size_t i = 0; i < kPrmHeaderSize; ++i) image.header[i] = bytes.At(i);
  if (image.header[kVersionOffset] != kPrmControlVersion) {
    errors.Set(ErrPrmVersion);
    return;
  }
  for (std::size_t slot = 0; slot < kPrmTextCount; ++slot) {
    const std::size_t entry = slot < kPrmTextCount - 1 ? slot : kLastImageEntry;
    const std::uint16_t offset = bytes.Word(kTableOffset + 2 * entry);
    image.texts[slot] = bytes.Text(kTextAreaOffset + offset);
  }
}

}  // namespace dovian
