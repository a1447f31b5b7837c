#include "door/platform/text_runtime.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dovian::platform {
namespace {

// The part of a source path after its last slash, for runtime error reports.
std::string_view BaseName(const char* path) {
  std::string_view p(path);
  const auto slash = p.find_last_of("/\\");
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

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

TextRuntime::TextRuntime(FileSystem& files, Console& console, Process& process)
    : files_(files),
      console_(console),
      process_(process),
      input_(ConsoleInputDevice()),
      output_(ConsoleOutputDevice()) {}

TextDevice TextRuntime::ConsoleInputDevice() {
  TextDevice device;
  device.handle = 0;
  device.mode = kModeInput;
  Console& console = console_;
  device.open = [](TextDevice&) -> std::uint16_t { return 0; };
  device.transfer = [&console](TextDevice& d) -> std::uint16_t {
    d.bufferPos = 0;
    d.bufferEnd = static_cast<std::uint32_t>(
        console.Read(std::span<std::uint8_t>(d.buffer.data(), d.bufferSize)));
    return 0;
  };
  device.flush = [](TextDevice&) -> std::uint16_t { return 0; };
  device.close = [](TextDevice&) -> std::uint16_t { return 0; };
  return device;
}

TextDevice TextRuntime::ConsoleOutputDevice() {
  TextDevice device;
  device.handle = 1;
  device.mode = kModeOutput;
  Console& console = console_;
  auto write = [&console](TextDevice& d) -> std::uint16_t {
    console.Write(std::span<const std::uint8_t>(d.buffer.data(), d.bufferPos));
    d.bufferPos = 0;
    return 0;
  };
  device.open = [](TextDevice&) -> std::uint16_t { return 0; };
  device.transfer = write;
  device.flush = write;
  device.close = [](TextDevice&) -> std::uint16_t { return 0; };
  return device;
}

std::uint16_t TextRuntime::TakeIoResult() {
  return std::exchange(pending_, 0);
}

void TextRuntime::SetIoResult(std::uint16_t result) {
  if (result != 0) pending_ = result;
}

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

// --- Text files --------------------------------------------------------------

namespace {

// What has to come before a text appended on a line of its own, by the
// file's last byte: nothing after an LF (or in an empty file), the LF of a
// CR that waits for it, or a whole CR LF.
std::uint16_t LineStart(File& file, std::uint64_t size, std::string_view& start) {
  start = {};
  if (size == 0) return 0;
  std::uint8_t last = 0;
  std::size_t got = 0;
  std::uint16_t result = file.Seek(size - 1);
  if (result == 0) result = file.Read(std::span<std::uint8_t>(&last, 1), got);
  if (result != 0) return result;
  // Nothing read: the end moved back under the look (another writer cut
  // the file). It is not known, and a line end too many costs only an
  // empty line.
  if (got == 1 && last == kCr) {
    start = "\n";
  } else if (got == 0 || last != kLf) {
    start = "\r\n";
  }
  return 0;
}

// A text file is written only at its end. A write that fails part way (a
// full disk, a file-size limit: each takes what fits) must not leave a torn
// line, onto which whoever writes next (the board, into its log) would glue
// a line of its own. The holder of the writers' lock takes the piece back
// whole. Without the lock a cut could take away a line another door has
// just added behind the piece, so the piece is ended as a line of its own
// (and when even that cannot be written, the next text on a line of its own
// begins with the line end). `ownLine`: the text goes on a line of its own;
// a look at the end that fails fails the write, which then writes nothing.
std::uint16_t WriteWhole(File& file, std::span<const std::uint8_t> bytes, bool ownLine) {
  std::uint64_t before = 0;
  const bool locked = file.Locked();
  if (locked || ownLine) {
    if (const std::uint16_t result = file.Size(before)) return result;
  }
  std::vector<std::uint8_t> joined;
  if (ownLine && !bytes.empty()) {
    std::string_view start;
    if (const std::uint16_t result = LineStart(file, before, start)) return result;
    if (!start.empty()) {
      // In the same write as the text: an append puts it all at the end as
      // one piece, so no other writer's line comes between the two.
      joined.resize(start.size() + bytes.size());
      std::copy(bytes.begin(), bytes.end(), std::copy(start.begin(), start.end(), joined.begin()));
      bytes = joined;
    }
  }
  std::size_t written = 0;
  const std::uint16_t result = file.Write(bytes, written);
  if (result == 0 || written == 0) return result;
  if (locked) {
    if (file.Seek(before) == 0) file.Truncate();
  } else if (bytes[written - 1] != kLf) {
    static constexpr std::uint8_t kLineEnd[] = {kCr, kLf};
    const bool endsInCr = bytes[written - 1] == kCr;
    std::size_t ended = 0;
    file.Write(std::span<const std::uint8_t>(kLineEnd).subspan(endsInCr ? 1 : 0), ended);
  }
  return result;
}

}  // namespace

TextDevice TextRuntime::FileDevice(std::unique_ptr<File> file, const std::string& name,
                                   std::uint16_t mode, AppendStart start) {
  TextDevice device;
  device.handle = nextHandle_++;
  device.mode = mode;
  device.name = name;
  std::shared_ptr<File> shared(std::move(file));
  if (mode == kModeInput) {
    device.bufferSize = kFileBufferSize;
    device.buffer.assign(kFileBufferSize, 0);
    device.transfer = [shared](TextDevice& d) -> std::uint16_t {
      std::size_t got = 0;
      const std::uint16_t result =
          shared->Read(std::span<std::uint8_t>(d.buffer.data(), d.bufferSize), got);
      d.bufferPos = 0;
      d.bufferEnd = static_cast<std::uint32_t>(got);
      // One look for Ctrl-Z over the whole piece, so that each line's end
      // is then one search for CR.
      const void* mark = std::memchr(d.buffer.data(), kCtrlZ, got);
      d.plainEnd = mark == nullptr ? d.bufferEnd
                                   : static_cast<std::uint32_t>(
                                         static_cast<const std::uint8_t*>(mark) - d.buffer.data());
      return result;
    };
    device.flush = [](TextDevice&) -> std::uint16_t { return 0; };
  } else {
    // Only the first bytes written go on a line of their own: what follows
    // them is the same text going on. Shared by every copy of the device.
    auto lineStartDue = std::make_shared<bool>(start == AppendStart::kOwnLine);
    device.transfer = [shared, lineStartDue](TextDevice& d) -> std::uint16_t {
      const std::span<const std::uint8_t> bytes(d.buffer.data(), d.bufferPos);
      const bool ownLine = *lineStartDue && !bytes.empty();
      if (ownLine) *lineStartDue = false;
      const std::uint16_t result = WriteWhole(*shared, bytes, ownLine);
      d.bufferPos = 0;
      return result;
    };
    // A text file is written out when its buffer fills or it is closed, not
    // after every statement.
    device.flush = [](TextDevice&) -> std::uint16_t { return 0; };
  }
  device.open = [](TextDevice&) -> std::uint16_t { return 0; };
  device.close = [shared](TextDevice&) -> std::uint16_t { return shared->Close(); };
  return device;
}

void TextRuntime::OpenTextRead(TextDevice& device, const std::string& name, IoCheck check,
                               CodeLocation where) {
  if (pending_ == 0) {
    std::unique_ptr<File> file;
    const std::uint16_t result = files_.OpenRead(name, file);
    if (result != 0) {
      SetIoResult(result);
    } else {
      device = FileDevice(std::move(file), name, kModeInput);
    }
  }
  if (check == IoCheck::kOn) CheckIo(where);
}

void TextRuntime::OpenTextAppend(TextDevice& device, const std::string& name, IoCheck check,
                                 CodeLocation where) {
  OpenTextAppend(device, name, AppendStart::kAtEnd, check, where);
}

void TextRuntime::OpenTextAppend(TextDevice& device, const std::string& name, AppendStart start,
                                 IoCheck check, CodeLocation where) {
  if (pending_ == 0) {
    std::unique_ptr<File> file;
    std::uint16_t result = files_.OpenAppend(name, file);
    // An end-of-file mark among the last 128 bytes is cut off, so that the
    // new text takes its place; only under the lock, since the end may
    // otherwise move under the cut.
    if (result == 0 && file->Locked()) result = CutEndOfFileMark(*file);
    if (result != 0) {
      if (file) file->Close();
      SetIoResult(result);
    } else {
      device = FileDevice(std::move(file), name, kModeOutput, start);
    }
  }
  if (check == IoCheck::kOn) CheckIo(where);
}

std::uint16_t TextRuntime::CutEndOfFileMark(File& file) {
  std::uint64_t size = 0;
  std::uint16_t result = file.Size(size);
  constexpr std::uint64_t kTail = 128;
  const std::uint64_t tailStart = size > kTail ? size - kTail : 0;
  std::uint8_t tail[kTail];
  std::size_t got = 0;
  if (result == 0) result = file.Seek(tailStart);
  if (result == 0) {
    result =
        file.Read(std::span<std::uint8_t>(tail, static_cast<std::size_t>(size - tailStart)), got);
  }
  if (result != 0) return result;
  const auto* mark = static_cast<const std::uint8_t*>(std::memchr(tail, kCtrlZ, got));
  if (mark == nullptr) return 0;
  result = file.Seek(tailStart + static_cast<std::uint64_t>(mark - tail));
  if (result == 0) result = file.Truncate();
  return result;
}

void TextRuntime::CreateText(TextDevice& device, const std::string& name, IoCheck check,
                             CodeLocation where) {
  CreateWith(&FileSystem::Create, device, name, check, where);
}

void TextRuntime::CreateNewText(TextDevice& device, const std::string& name, IoCheck check,
                                CodeLocation where) {
  CreateWith(&FileSystem::CreateNew, device, name, check, where);
}

void TextRuntime::CreateWith(CreateCall create, TextDevice& device, const std::string& name,
                             IoCheck check, CodeLocation where) {
  if (pending_ == 0) {
    std::unique_ptr<File> file;
    const std::uint16_t result = (files_.*create)(name, file);
    if (result != 0) {
      SetIoResult(result);
    } else {
      device = FileDevice(std::move(file), name, kModeOutput);
    }
  }
  if (check == IoCheck::kOn) CheckIo(where);
}

void TextRuntime::Close(TextDevice& device, IoCheck check, CodeLocation where) {
  if (device.mode == kModeClosed) {
    SetIoResult(kFileNotOpen);
  } else {
    // The first failure is the one reported: a write that failed stays the
    // result even when the close fails too.
    std::uint16_t result = 0;
    if (device.mode == kModeOutput && device.transfer) result = device.transfer(device);
    const std::uint16_t closed = device.close ? device.close(device) : std::uint16_t{0};
    SetIoResult(result != 0 ? result : closed);
    device.mode = kModeClosed;
  }
  if (check == IoCheck::kOn) CheckIo(where);
}

// --- Binary files --------------------------------------------------------------

void TextRuntime::OpenBinary(BinaryFile& file, const std::string& name) {
  SetIoResult(files_.OpenRead(name, file.file));
}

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
  return result == 0 ? size : 0;
}

void TextRuntime::CloseBinary(BinaryFile& file) {
  if (!file.file) {
    SetIoResult(kFileNotOpen);
    return;
  }
  SetIoResult(file.file->Close());
  file.file.reset();
}

// --- The end of the program -------------------------------------------------

void TextRuntime::CheckIo(CodeLocation where) {
  if (pending_ != 0) RunError(pending_, where);
}

std::uint16_t TextRuntime::Run(const DeviceProc& operation, TextDevice& device) {
  const std::uint16_t result = operation(device);
  if (&device == &output_) outputFailed_ = result != 0;
  return result;
}

void TextRuntime::CloseQuietly(TextDevice& device) {
  if (device.mode == kModeClosed) return;
  pending_ = 0;
  // An output whose last write failed has consumed what it held, and a
  // second try would only wait as long again for a line that has already
  // said it is stuck (300 seconds for a caller who stopped reading).
  const bool stuck = &device == &output_ && outputFailed_ && device.bufferPos == 0;
  if (device.mode == kModeOutput && device.transfer && !stuck) device.transfer(device);
  if (device.close) device.close(device);
  device.mode = kModeClosed;
}

void TextRuntime::Halt(int status) {
  // A device operation that ends the program while the streams are being
  // closed must not close them a second time.
  if (!halting_) {
    halting_ = true;
    CloseQuietly(input_);
    CloseQuietly(output_);
  }
  process_.Exit(status);
  std::abort();  // a machine whose exit returned
}

void TextRuntime::RunError(std::uint16_t code, CodeLocation where) {
  if (!halting_) {
    halting_ = true;
    CloseQuietly(input_);
    CloseQuietly(output_);
  }
  // The code location is the source file and line of the checked statement.
  std::string report = "Runtime error " + std::to_string(code) + " at ";
  report += BaseName(where.file);
  report += ":" + std::to_string(where.line) + ".\r\n";
  console_.Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(report.data()),
                                               report.size()));
  process_.Exit(code);
  std::abort();  // a machine whose exit returned
}

}  // namespace dovian::platform
