// Text files as devices: opening for reading, appending and creating, the
// transfer that writes whole lines, and closing.
#include "door/runtime/text_runtime.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dovian::runtime {

using platform::File;
using platform::FileSystem;
using platform::kFileNotOpen;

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
    // Not zeroed: each piece is read before it is looked at.
    device.buffer = DeviceBuffer(kFileBufferSize);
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

}  // namespace dovian::runtime
