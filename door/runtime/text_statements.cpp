// The text statements: writes and reads of lines and characters on any
// device, each ended by the device's flush and the I/O check.
#include "door/runtime/text_runtime.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace dovian::runtime {

using platform::kDiskWriteError;
using platform::kFileNotOpen;

namespace {

// How many of the `size` bytes at `bytes` come before the first CR or
// Ctrl-Z: the part of a line a read takes, or a skip passes over, at once,
// where a file's plain line cannot be taken whole (a line across the end of
// the buffer, a device that does not look for Ctrl-Z). The search looks at
// sixteen bytes at a time where the processor can compare them together
// (SSE2, every x86-64), and at eight elsewhere: a word holds a byte equal
// to b exactly when w ^ b..b has a zero byte, which
// (v - 01..01) & ~v & 80..80 detects.
std::size_t OrdinaryRun(const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i ctrlZ = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  for (; i + sizeof(__m128i) <= size; i += sizeof(__m128i)) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const int stops =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, ctrlZ)));
    if (stops != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(stops)));
    }
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  auto hasZeroByte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighBits) != 0; };
  for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, sizeof word);
    if (hasZeroByte(word ^ (kOnes * kCr)) || hasZeroByte(word ^ (kOnes * kCtrlZ))) break;
  }
  while (i < size && bytes[i] != kCr && bytes[i] != kCtrlZ) ++i;
  return i;
}

}  // namespace

// --- Stream primitives ---------------------------------------------------

bool TextRuntime::StartRead(TextDevice& device) {
  if (pending_ != 0) return false;
  if (device.mode != kModeInput) {
    pending_ = device.mode == kModeOutput ? kErrNotOpenForInput : std::uint16_t{kFileNotOpen};
    return false;
  }
  return true;
}

bool TextRuntime::StartWrite(TextDevice& device) {
  if (pending_ != 0) return false;
  if (device.mode != kModeOutput) {
    pending_ = device.mode == kModeInput ? kErrNotOpenForOutput : std::uint16_t{kFileNotOpen};
    return false;
  }
  return true;
}

bool TextRuntime::PeekChar(TextDevice& device, std::uint8_t& c, bool refill) {
  if (device.bufferPos >= device.bufferEnd) {
    // A pending result stops refills; bytes a failing transfer left in the
    // buffer are still used by the read in progress.
    if (!refill || pending_ != 0 || !device.transfer) {
      c = kCtrlZ;
      return false;
    }
    SetIoResult(device.transfer(device));
    if (device.bufferPos >= device.bufferEnd) {
      c = kCtrlZ;
      return false;
    }
  }
  c = device.buffer[device.bufferPos];
  return true;
}

void TextRuntime::PutChar(TextDevice& device, std::uint8_t c) {
  if (pending_ != 0) return;
  // A device whose transfer left its buffer full would otherwise be
  // written past its end.
  if (device.bufferPos >= device.buffer.size()) {
    pending_ = kDiskWriteError;
    return;
  }
  device.buffer[device.bufferPos++] = c;
  if (device.bufferPos >= device.bufferSize) SetIoResult(Run(device.transfer, device));
}

void TextRuntime::PutText(TextDevice& device, std::string_view text) {
  // PutChar for each character, a run at a time: the buffer takes as many
  // as fit before the point where PutChar would call the transfer.
  while (!text.empty() && pending_ == 0) {
    if (device.bufferPos >= device.buffer.size()) {
      pending_ = kDiskWriteError;
      return;
    }
    const std::size_t untilTransfer =
        device.bufferSize > device.bufferPos ? device.bufferSize - device.bufferPos : 1;
    const std::size_t run =
        std::min({text.size(), untilTransfer, device.buffer.size() - device.bufferPos});
    std::memcpy(device.buffer.data() + device.bufferPos, text.data(), run);
    device.bufferPos = static_cast<std::uint32_t>(device.bufferPos + run);
    text.remove_prefix(run);
    if (device.bufferPos >= device.bufferSize) SetIoResult(Run(device.transfer, device));
  }
}

void TextRuntime::SkipToLineEnd(TextDevice& device) {
  std::uint8_t c = 0;
  while (PeekChar(device, c)) {
    if (c == kCtrlZ) return;  // the end of the text stays for the next read
    if (c == kCr) {
      ++device.bufferPos;
      break;
    }
    // The rest of a line longer than the read took, passed over in runs.
    const std::uint8_t* begin = device.buffer.data() + device.bufferPos;
    device.bufferPos = static_cast<std::uint32_t>(
        device.bufferPos +
        OrdinaryRun(begin, static_cast<std::size_t>(device.bufferEnd - device.bufferPos)));
  }
  if (c != kCr) return;
  // The LF after a CR is looked for beyond the buffer only in a file: on the
  // console or the caller's line a refill would wait for the next line.
  if (PeekChar(device, c, !device.name.empty()) && c == kLf) ++device.bufferPos;
}

void TextRuntime::EndStatement(TextDevice& device, IoCheck check, CodeLocation where) {
  if (pending_ == 0 && device.flush && device.mode != kModeClosed) {
    SetIoResult(Run(device.flush, device));
  }
  if (check == IoCheck::kOn) CheckIo(where);
}

// --- Text statements -------------------------------------------------------

void TextRuntime::Write(TextDevice& device, std::string_view text, IoCheck check,
                        CodeLocation where) {
  if (StartWrite(device)) PutText(device, text);
  EndStatement(device, check, where);
}

void TextRuntime::WriteLine(TextDevice& device, std::string_view text, IoCheck check,
                            CodeLocation where) {
  if (StartWrite(device)) {
    PutText(device, text);
    PutChar(device, kCr);
    PutChar(device, kLf);
  }
  EndStatement(device, check, where);
}

std::string TextRuntime::ReadLine(TextDevice& device, std::size_t maxLength, IoCheck check,
                                  CodeLocation where) {
  std::string spill;
  return std::string(ReadLineInPlace(device, maxLength, spill, check, where));
}

std::string_view TextRuntime::ReadLineGeneral(TextDevice& device, std::size_t maxLength,
                                              std::string& spill, IoCheck check,
                                              CodeLocation where) {
  spill.clear();
  std::string_view line;
  if (StartRead(device)) {
    ReadAcrossBuffer(device, maxLength, spill);
    line = spill;
  }
  EndStatement(device, check, where);
  return line;
}

void TextRuntime::ReadAcrossBuffer(TextDevice& device, std::size_t maxLength, std::string& line) {
  std::uint8_t c = 0;
  bool endMet = false;
  while (line.size() < maxLength) {
    if (!PeekChar(device, c)) {
      endMet = true;
      break;
    }
    // Take a run of ordinary bytes straight from the buffer.
    const std::uint8_t* begin = device.buffer.data() + device.bufferPos;
    const std::size_t available =
        std::min<std::size_t>(device.bufferEnd - device.bufferPos, maxLength - line.size());
    const std::size_t run = OrdinaryRun(begin, available);
    line.append(reinterpret_cast<const char*>(begin), run);
    device.bufferPos = static_cast<std::uint32_t>(device.bufferPos + run);
    if (run < available) break;  // stopped before CR or Ctrl-Z
  }
  // Once the input has ended there is no line left to finish. Asking the
  // device again would, on a terminal, wait for the next line and throw it
  // away.
  if (!endMet) SkipToLineEnd(device);
}

std::uint8_t TextRuntime::ReadChar(TextDevice& device, IoCheck check, CodeLocation where) {
  std::uint8_t c = kCtrlZ;
  // A Ctrl-Z byte in the buffer is taken like any other. Left in place it
  // would be read again and again without the device ever being asked: a
  // caller's Ctrl-Z at a key prompt would answer every later key read and
  // never let a hang-up be seen. Line reads and Eof still stop at it.
  if (StartRead(device) && PeekChar(device, c)) ++device.bufferPos;
  EndStatement(device, check, where);
  return c;
}

void TextRuntime::SkipLine(TextDevice& device, IoCheck check, CodeLocation where) {
  if (StartRead(device)) SkipToLineEnd(device);
  EndStatement(device, check, where);
}

bool TextRuntime::EofGeneral(TextDevice& device, IoCheck check, CodeLocation where) {
  bool atEnd = true;
  if (StartRead(device)) {
    std::uint8_t c = 0;
    atEnd = !PeekChar(device, c) || c == kCtrlZ;
  }
  if (check == IoCheck::kOn) CheckIo(where);
  return atEnd;
}

}  // namespace dovian::runtime
